#pragma once
// libcurl, loaded at the first HTTPS request rather than with the program:
// it and the TLS, LDAP and SSH libraries it brings would add a tenth to the
// start-up before the window appears, and the updater's first request comes
// long after that.

#include <curl/curl.h>

#include "util/result.hpp"

namespace shell::plugins::updater {

// The functions the updater calls, taken from the loaded library.
struct CurlLibrary {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_header) easy_header;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// Any thread. The library, loaded and globally initialised at the first call
// (later calls give the first one's outcome), or why it is not there.
util::Result<const CurlLibrary*> curl_library();

}  // namespace shell::plugins::updater
