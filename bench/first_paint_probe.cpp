// One start of a program as a user would see it, timed from process start:
// when its first top-level window is mapped (as the X server reports it to
// the root window's listeners) and when one pixel of the screen turns to the
// start screen's dark backdrop (the blank window before it is light, the
// screen before it another colour again). Then, after the page settled, the
// resident memory of the program and every process it started. Last, it ends
// them all and waits until every one of them is gone, so that no process of
// this run is left to slow down the next or to answer in its place.
//   first_paint_probe X Y -- COMMAND [ARGS...]
// Prints one line: window MS paint MS rss KIB pss KIB size WxH

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A run that never paints is a failed run, not a slow one.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);
// Memory is read once the start screen has had time to finish loading.
constexpr auto kSettle = std::chrono::seconds(2);
// Processes still there this long after SIGTERM get SIGKILL.
constexpr auto kEndGrace = std::chrono::seconds(5);

// Every channel of the backdrop stays at or below this.
constexpr unsigned long kDarkChannel = 0x30;

bool is_dark(unsigned long pixel) {
  return (pixel & 0xff) <= kDarkChannel && ((pixel >> 8) & 0xff) <= kDarkChannel &&
         ((pixel >> 16) & 0xff) <= kDarkChannel;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Watcher {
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

  // The first top-level window mapped among the events received so far.
  std::optional<Window> mapped_window() const {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) return event.xmap.window;
    }
    return std::nullopt;
  }
};

struct Run {
  double window_ms = 0;
  double paint_ms = 0;
  int width = 0;
  int height = 0;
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

std::optional<Run> watch(const Watcher& screen, pid_t child, Clock::time_point started,
                         unsigned long before) {
  Run run;
  std::optional<Window> window;
  while (Clock::now() - started < kGiveUpAfter) {
    if (!window && (window = screen.mapped_window())) run.window_ms = ms_since(started);
    const unsigned long now = screen.pixel();
    if (now != before && is_dark(now)) {
      run.paint_ms = ms_since(started);
      if (!window) return std::nullopt;  // painted into no window we saw mapped
      XWindowAttributes attributes;
      if (XGetWindowAttributes(screen.display, *window, &attributes) != 0) {
        run.width = attributes.width;
        run.height = attributes.height;
      }
      return run;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return std::nullopt;
}

// Parent of every process now running.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("PPid:")) {
        result[std::stoi(name)] = std::stoi(line.substr(5));
        break;
      }
    }
  }
  return result;
}

// Every process below this one. Orphans come back to it (it is their
// subreaper), so none slips out of the tree.
std::set<pid_t> descendants() {
  const auto parent_of = parents();
  std::set<pid_t> found;
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& [pid, parent] : parent_of) {
      if ((parent == getpid() || found.contains(parent)) && found.insert(pid).second) grew = true;
    }
  }
  return found;
}

struct Memory {
  long rss_kib = 0;
  long pss_kib = 0;
};

Memory memory_of(const std::set<pid_t>& processes) {
  Memory total;
  for (const pid_t pid : processes) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      std::istringstream fields(line);
      std::string key;
      long kib = 0;
      fields >> key >> kib;
      if (key == "Rss:") total.rss_kib += kib;
      if (key == "Pss:") total.pss_kib += kib;
    }
  }
  return total;
}

// Ends the run's processes and reaps each one, orphans too.
void end_all(pid_t child) {
  kill(-child, SIGTERM);
  for (const pid_t pid : descendants()) kill(pid, SIGTERM);
  const auto deadline = Clock::now() + kEndGrace;
  while (true) {
    const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
    if (reaped < 0 && errno == ECHILD) return;
    if (reaped > 0) continue;
    if (Clock::now() > deadline) {
      for (const pid_t pid : descendants()) kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[3]) != "--") {
    std::fprintf(stderr, "usage: first_paint_probe X Y -- COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_paint_probe: no X display\n");
    return 1;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  const Watcher screen{display, std::atoi(argv[1]), std::atoi(argv[2])};
  const unsigned long before = screen.pixel();
  const auto started = Clock::now();
  const pid_t child = start(argv + 4);
  const auto run = child > 0 ? watch(screen, child, started, before) : std::nullopt;
  Memory memory;
  if (run) {
    std::this_thread::sleep_for(kSettle);
    memory = memory_of(descendants());
  }
  if (child > 0) end_all(child);
  XCloseDisplay(display);
  if (!run) {
    std::fprintf(stderr, "first_paint_probe: %s never painted\n", argv[4]);
    return 1;
  }
  std::printf("window %.1f paint %.1f rss %ld pss %ld size %dx%d\n", run->window_ms, run->paint_ms,
              memory.rss_kib, memory.pss_kib, run->width, run->height);
  return 0;
}
