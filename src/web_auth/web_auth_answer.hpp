#pragma once
// How a sign-in session's end becomes the one answer the page gets. Pure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ume {

// The success text (the callback URL) or the error text.
using WebAuthAnswer = util::Result<std::string>;

// Why a session ended without reaching the callback. Code 1 is the user's
// cancellation, whatever else the session says.
struct SessionError {
  std::int64_t code = 0;
  std::string description;
};

inline constexpr std::int64_t kSessionCancelledByUser = 1;
inline constexpr std::size_t kSessionDescriptionLimit = 160;  // characters, not bytes

// A callback URL wins over an error; with neither, "no result".
WebAuthAnswer web_auth_answer(const std::optional<std::string>& callback_url,
                              const std::optional<SessionError>& error);

}  // namespace ume
