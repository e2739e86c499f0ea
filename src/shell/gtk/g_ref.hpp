#pragma once
// Owners of GLib memory for the GTK backend and its web-process extension:
// GRef holds one GObject reference (a window, a web context, a JSCValue …);
// GOwned holds a value freed by its own GLib function (a g_free'd string, a
// GError).

#include <glib-object.h>

#include <utility>

namespace shell::gtk {

template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller owns.
  static GRef adopt(T* object) {
    GRef ref;
    ref.object_ = object;
    return ref;
  }
  // Adds a reference of its own.
  static GRef share(T* object) {
    if (object != nullptr) g_object_ref(object);
    return adopt(object);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GRef(const GRef& other) : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GRef& operator=(const GRef& other) {
    if (this != &other) *this = share(other.object_);
    return *this;
  }
  ~GRef() { reset(); }

  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// The one owner of a value that `free` lets go of.
template <class T, auto free>
class GOwned {
 public:
  GOwned() = default;
  // Takes over a value the caller owns.
  explicit GOwned(T* value) : value_(value) {}
  GOwned(GOwned&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  GOwned& operator=(GOwned&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  GOwned(const GOwned&) = delete;
  GOwned& operator=(const GOwned&) = delete;
  ~GOwned() { reset(); }

  void reset() {
    if (value_ != nullptr) free(std::exchange(value_, nullptr));
  }
  // Where a call that hands back a value through a pointer (a GError**)
  // puts it; what was held before is let go.
  T** out() {
    reset();
    return &value_;
  }
  T* get() const { return value_; }
  T* operator->() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  T* value_ = nullptr;
};

using GChars = GOwned<gchar, g_free>;
using GErrorOwned = GOwned<GError, g_error_free>;
using GBytesOwned = GOwned<GBytes, g_bytes_unref>;

// The error's message; a failed call that set none still says something.
inline const char* message_of(const GErrorOwned& error) {
  return error ? error->message : "unknown error";
}

}  // namespace shell::gtk
