#pragma once
// A string of the engine's C API, owned. Only through the C API does a
// string's text come out as the engine holds it (UTF-16); the GLib API
// converts it to UTF-8 one character at a time, which for a large page
// argument takes longer than all the rest of the call.

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <utility>

#include "util/utf16.hpp"

namespace shell::gtk {

class JsString {
 public:
  // Takes over a string the caller owns (null: none).
  explicit JsString(JSStringRef string) : string_(string) {}
  JsString(JsString&& other) noexcept : string_(std::exchange(other.string_, nullptr)) {}
  JsString& operator=(JsString&&) = delete;
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;
  ~JsString() {
    if (string_ != nullptr) JSStringRelease(string_);
  }

  explicit operator bool() const { return string_ != nullptr; }
  std::string utf8() const {
    return util::utf8_from_utf16(
        {reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string_)),
         JSStringGetLength(string_)});
  }

 private:
  JSStringRef string_;
};

}  // namespace shell::gtk
