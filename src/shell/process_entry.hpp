#pragma once
// What the process does before anything else, and how it ends or starts anew.

#include <functional>
#include <string>
#include <string_view>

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

// Replaces this process with a fresh start of the recorded executable.
[[noreturn]] void relaunch_process();

}  // namespace shell
