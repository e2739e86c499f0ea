#include "shell/gtk/main_queue.hpp"

#include <glib.h>

#include <algorithm>

#include "shell/gtk/guard.hpp"

namespace shell::gtk {

namespace {

// Just after GTK's painting (G_PRIORITY_HIGH_IDLE + 20), which itself comes
// after input (G_PRIORITY_DEFAULT) and the engine's messages
// (G_PRIORITY_HIGH_IDLE): between two turns of a queue the loop first does
// whichever of these is waiting.
constexpr gint kTurnPriority = G_PRIORITY_HIGH_IDLE + 30;

gboolean run_task(gpointer data) {
  guarded("main-loop task", *static_cast<std::function<void()>*>(data));
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void schedule_turn(std::function<void()> turn) {
  g_idle_add_full(kTurnPriority, run_task, new std::function<void()>(std::move(turn)), delete_task);
}

SerialQueue main_loop_queue(std::shared_ptr<const Clock> clock) {
  return SerialQueue(schedule_turn, {std::move(clock), kMainLoopTurn});
}

// A task that throws must not end its turn early: the queue would stall.
std::function<void()> guarded_task(std::function<void()> task) {
  return [task = std::move(task)] { guarded("main-loop task", task); };
}

}  // namespace

void run_soon_on_main(std::function<void()> task) {
  // Never closed, and kept to the very end of the process: threads hand work
  // over for as long as they run.
  static const SerialQueue* const queue =
      new SerialQueue(main_loop_queue(std::make_shared<SystemClock>()));
  queue->submit(guarded_task(std::move(task)));
}

MainQueue::MainQueue(std::shared_ptr<const Clock> clock)
    : tasks_(main_loop_queue(std::move(clock))) {}

bool MainQueue::post(std::function<void()> task) {
  return tasks_.submit(guarded_task(std::move(task)));
}

bool MainQueue::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (tasks_.closed()) return false;
  const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT);
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds), run_task,
                     new std::function<void()>([tasks = tasks_, task = std::move(task)] {
                       if (!tasks.closed()) task();
                     }),
                     delete_task);
  return true;
}

void MainQueue::close() { tasks_.close(); }

}  // namespace shell::gtk
