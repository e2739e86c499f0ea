#pragma once
// Work handed to the GLib main loop of the default context.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace shell::gtk {

// Runs `task` on the main loop soon. Any thread; the task must not throw.
void run_soon_on_main(std::function<void()> task);

// Tasks run on the main loop one after another in the order they were
// posted. Any thread may post; tasks posted before the loop runs wait for it.
class MainQueue {
 public:
  void post(std::function<void()> task);

 private:
  struct State {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool drain_scheduled = false;
  };
  static void drain(const std::shared_ptr<State>& state);

  // Shared with the scheduled drain, which may outlive the queue.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace shell::gtk
