#pragma once
// What the process does before anything else, and how it ends or starts anew.

#include <functional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace shell {

inline constexpr int kFatalExitStatus = 101;

// Reopens closed standard descriptors on /dev/null, makes a write to a closed
// pipe fail with EPIPE instead of ending the process (children start with the
// default action again), records the executable's path, then runs `body` and
// returns its status.
int run_process(std::function<int()> body);

// The executable as it was at start-up (after an update swaps the bundle,
// /proc/self/exe names a deleted file).
const std::string& executable_path();

// Writes the line and ends the process with status 101.
[[noreturn]] void exit_fatal(std::string_view line);

// Makes a write to a closed pipe fail with EPIPE while programs this process
// starts get SIGPIPE's default action. `run_process` does it first; do it
// again after a library that sets SIGPIPE to ignored has started.
void make_broken_pipes_errors();

// Starts the recorded executable as a new process, with the environment of
// this one; this process goes on.
util::Status start_process_again();

}  // namespace shell
