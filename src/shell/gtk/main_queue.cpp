#include "shell/gtk/main_queue.hpp"

#include <glib.h>

#include "shell/gtk/guard.hpp"

namespace shell::gtk {

namespace {

gboolean run_task(gpointer data) {
  guarded("main-loop task", *static_cast<std::function<void()>*>(data));
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_soon_on_main(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                  delete_task);
}

void MainQueue::post(std::function<void()> task) {
  std::lock_guard lock(state_->mutex);
  state_->tasks.push_back(std::move(task));
  if (state_->drain_scheduled) return;
  state_->drain_scheduled = true;
  run_soon_on_main([state = state_] { drain(state); });
}

// Takes one task at a time so that tasks posted while draining keep their place.
void MainQueue::drain(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(state->mutex);
      if (state->tasks.empty()) {
        state->drain_scheduled = false;
        return;
      }
      next = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    guarded("main-loop task", next);
  }
}

}  // namespace shell::gtk
