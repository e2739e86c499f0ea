#pragma once
// The start-up builds the context on a thread of its own with an 8 MiB stack
// and waits for it. Start-up cannot go on without the context: a failed build,
// or a thread that cannot start, ends the process with status 101 after one
// line on standard error.

#include <pthread.h>

#include <cstddef>

#include "config/app_context.hpp"

namespace ume {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Starts a joinable thread; returns 0 or an errno value, as pthread_create.
using ThreadStarter = int (*)(pthread_t* thread, std::size_t stack_size, void* (*entry)(void*),
                              void* argument);
int start_thread_with_stack(pthread_t* thread, std::size_t stack_size, void* (*entry)(void*),
                            void* argument);

AppContext build_app_context_on_context_thread(const CompiledValues& values,
                                               EmbeddedAssets assets,
                                               ThreadStarter start = start_thread_with_stack);

}  // namespace ume
