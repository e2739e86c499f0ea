/*
 * Maps a session's outcome to the page's single answer: the callback URL if any, otherwise an
 * error text.
 */
#include "web_auth/web_auth_answer.hpp"

#include "util/utf8.hpp"
#include "web_auth/web_auth_errors.hpp"

namespace ume {

WebAuthAnswer web_auth_answer(const std::optional<std::string>& callback_url,
                              const std::optional<SessionError>& error) {
  if (callback_url) return *callback_url;
  if (!error) return util::Error{kWebAuthNoResult};
  if (error->code == kSessionCancelledByUser) return util::Error{kWebAuthCancelled};
  // The description is cut at 160 characters, not bytes, so a multi-byte character is never split;
  // code 4 with "The sign-in page crashed." gives "web_auth_failed:4:The sign-in page crashed.".
  return util::Error{std::string(kWebAuthFailed) + std::to_string(error->code) + ":" +
                     std::string(util::utf8_prefix(error->description, kSessionDescriptionLimit))};
}

}  // namespace ume
