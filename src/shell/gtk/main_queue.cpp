#include "shell/gtk/main_queue.hpp"

#include <glib.h>

#include <algorithm>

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

bool MainQueue::post(std::function<void()> task) {
  return tasks_.submit([task = std::move(task)] { guarded("main-loop task", task); });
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
