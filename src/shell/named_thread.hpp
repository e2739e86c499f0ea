#pragma once
// Detached threads with a name the system shows (cut to 15 bytes, as Linux allows).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace shell {

// Any thread. Fails with the system's error when the thread cannot start.
util::Status spawn_named_thread(std::string name, std::function<void()> body,
                                std::optional<std::size_t> stack_size = std::nullopt);

}  // namespace shell
