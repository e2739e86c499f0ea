/*
 * Loads libcurl with dlopen on first use, takes the functions the updater calls from it through a
 * Loader, and runs its global initialisation once. curl_library keeps the outcome of load, success
 * or failure, in a function-local static, so every caller gets the same function table or the same
 * error.
 */
#include "shell/plugins/updater/curl_library.hpp"

#include <dlfcn.h>

#include <string>

namespace shell::plugins::updater {

namespace {

// The name every libcurl since 7.16 goes by, whatever its version.
constexpr const char* kLibraryName = "libcurl.so.4";

class Loader {
 public:
  explicit Loader(void* handle) : handle_(handle) {}

  // The function `name` into `function`; false, noting the name, when absent.
  template <class Function>
  bool take(Function& function, const char* name) {
    void* symbol = dlsym(handle_, name);
    // dlsym answers null for an absent symbol, and the name is kept so that the error can say
    // which function was missing.
    if (symbol == nullptr) missing_ = name;
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
  }

  const std::string& missing() const { return missing_; }

 private:
  void* handle_;
  std::string missing_;
};

util::Result<CurlLibrary> load() {
  // Never closed: the functions stay in use for as long as the process runs.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return util::Error{std::string("libcurl could not be loaded: ") +
                       (reason != nullptr ? reason : kLibraryName)};
  }
  Loader loader(handle);
  CurlLibrary library{};
  // Taken only so it can be called once below; it is not kept in CurlLibrary.
  decltype(&curl_global_init) global_init = nullptr;
  // The && chain stops at the first absent function, so missing() names that one and the later
  // functions are never looked up.
  const bool complete = loader.take(global_init, "curl_global_init") &&
                        loader.take(library.easy_init, "curl_easy_init") &&
                        loader.take(library.easy_setopt, "curl_easy_setopt") &&
                        loader.take(library.easy_perform, "curl_easy_perform") &&
                        loader.take(library.easy_getinfo, "curl_easy_getinfo") &&
                        loader.take(library.easy_header, "curl_easy_header") &&
                        loader.take(library.easy_cleanup, "curl_easy_cleanup") &&
                        loader.take(library.easy_strerror, "curl_easy_strerror") &&
                        loader.take(library.slist_append, "curl_slist_append") &&
                        loader.take(library.slist_free_all, "curl_slist_free_all");
  if (!complete) return util::Error{"libcurl has no function " + loader.missing()};
  // Initialisation runs only after every function was found, so easy_strerror is already there to
  // turn a failure code into the message.
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return util::Error{library.easy_strerror(code)};
  }
  return library;
}

}  // namespace

util::Result<const CurlLibrary*> curl_library() {
  // Initialised once, on the first call, and thread-safely by the language; a failed load is kept
  // and never retried.
  static const util::Result<CurlLibrary> loaded = load();
  if (!loaded) return util::Error{loaded.error()};
  return &*loaded;
}

}  // namespace shell::plugins::updater
