#pragma once
// Work handed to the GLib main loop of the default context, a bounded share
// of it per turn of the loop: however much is queued, the loop goes on
// handling input, the engine's messages and painting in between.

#include <chrono>
#include <functional>
#include <memory>

#include "shell/clock.hpp"
#include "shell/serial_queue.hpp"

namespace shell::gtk {

// How long one turn of the loop runs queued tasks (one task at least).
inline constexpr std::chrono::milliseconds kMainLoopTurn{4};

// Runs `task` on the main loop soon, after the tasks handed over before it.
// Any thread; the task must not throw.
void run_soon_on_main(std::function<void()> task);

// Tasks run on the main loop one after another in the order they were
// posted. Any thread may post; tasks posted before the loop runs wait for it.
// Once closed (the loop has ended) the queue takes nothing and runs nothing.
class MainQueue {
 public:
  // `clock` times the turns.
  explicit MainQueue(std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

  // false, with the task dropped, once the queue is closed.
  bool post(std::function<void()> task);
  // Runs `task` on the main loop after `delay`, unless the queue is closed by then.
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task);
  // Main thread: drops the tasks still waiting, which lets go of whatever they hold.
  void close();

 private:
  SerialQueue tasks_;
};

}  // namespace shell::gtk
