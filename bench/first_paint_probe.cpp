// Times process start to first paint of the start screen as a user would see
// it: starts a command, then watches one pixel of the X screen until it turns
// to the start screen's dark backdrop. The blank window before it is light
// (the toolkit's background), the screen before it another colour again.
//   first_paint_probe RUNS X Y -- COMMAND [ARGS...]
// Prints each run's time in milliseconds, then the median.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A run that never paints is a failed run, not a slow one.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);

// Every channel of the backdrop stays at or below this.
constexpr unsigned long kDarkChannel = 0x30;

bool is_dark(unsigned long pixel) {
  return (pixel & 0xff) <= kDarkChannel && ((pixel >> 8) & 0xff) <= kDarkChannel &&
         ((pixel >> 16) & 0xff) <= kDarkChannel;
}

struct Probe {
  Display* display;
  int x;
  int y;

  unsigned long pixel() const {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return value;
  }
};

pid_t start(char** command) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(command[0], command);
    _exit(127);
  }
  return child;
}

void stop(pid_t child) {
  kill(-child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
}

std::optional<double> time_one_run(const Probe& probe, char** command) {
  const unsigned long before = probe.pixel();
  const auto started = Clock::now();
  const pid_t child = start(command);
  if (child < 0) return std::nullopt;
  std::optional<double> elapsed;
  while (Clock::now() - started < kGiveUpAfter) {
    const unsigned long now = probe.pixel();
    if (now != before && is_dark(now)) {
      elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      break;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  stop(child);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::string_view(argv[4]) != "--") {
    std::fprintf(stderr, "usage: first_paint_probe RUNS X Y -- COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_paint_probe: no X display\n");
    return 1;
  }
  const Probe probe{display, std::atoi(argv[2]), std::atoi(argv[3])};
  std::vector<double> times;
  for (int run = 0; run < std::atoi(argv[1]); ++run) {
    const auto elapsed = time_one_run(probe, argv + 5);
    if (!elapsed) {
      std::fprintf(stderr, "first_paint_probe: run %d never painted\n", run + 1);
      return 1;
    }
    std::printf("run %d: %.1f ms\n", run + 1, *elapsed);
    std::fflush(stdout);
    times.push_back(*elapsed);
  }
  std::sort(times.begin(), times.end());
  std::printf("median: %.1f ms\n", times[times.size() / 2]);
  XCloseDisplay(display);
  return 0;
}
