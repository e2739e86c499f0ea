#pragma once
// The start-up builds the context on a thread of its own with an 8 MiB stack
// and waits for it. Start-up cannot go on without the context: a failed build,
// or a thread that cannot start, ends the process with status 101 after one
// line on standard error.

#include <cstddef>

#include "config/app_context.hpp"
#include "shell/named_thread.hpp"

namespace ume {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "context-builder";

// Starts a named thread, as shell::spawn_named_thread (which tests replace).
using ThreadSpawner = decltype(&shell::spawn_named_thread);

AppContext build_app_context_on_context_thread(const CompiledValues& values, EmbeddedAssets assets,
                                               ThreadSpawner spawn = shell::spawn_named_thread);

}  // namespace ume
