#pragma once
// The page's two arguments of a web sign-in, checked and put in the form the
// session gets. Pure.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ume {

struct SignInTarget {
  std::string url;              // the URL parser's serialisation, not the page's text
  std::string callback_scheme;  // normalised
};

// The address is examined before the callback scheme: it must be an absolute
// http or https URL. The error is the answer to the page.
util::Result<SignInTarget> sign_in_target(const std::string& url, std::string_view callback_scheme);

}  // namespace ume
