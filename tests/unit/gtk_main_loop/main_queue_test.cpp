// The main loop's queues in a real GLib loop: tasks run in order, a turn at a
// time, and what GTK does at its painting priority comes in between turns.
#include "shell/gtk/main_queue.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/headless/virtual_clock.hpp"

namespace shell::gtk {
namespace {

// GTK's own painting priority (GDK_PRIORITY_REDRAW).
constexpr gint kPaintPriority = G_PRIORITY_HIGH_IDLE + 20;

// The loop as a test sees it: the tasks that ran and the paints between them.
struct WatchedLoop {
  std::vector<std::string> log;

  // As a task that changes what the window shows: a paint follows.
  void queue_paint() {
    g_idle_add_full(
        kPaintPriority,
        [](gpointer self) {
          static_cast<WatchedLoop*>(self)->log.emplace_back("paint");
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
  // Each task takes a whole turn of the loop and asks for a paint.
  std::function<void()> task(int number, const std::function<void()>& take_a_turn) {
    return [this, number, take_a_turn] {
      log.push_back(std::to_string(number));
      take_a_turn();
      queue_paint();
    };
  }
  void run_until_idle() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  }
};

const std::vector<std::string> kPaintedBetweenTurns = {"0", "paint", "1", "paint", "2", "paint"};

TEST(MainQueue, RunsItsTasksInOrderATurnAtATimeWithPaintingBetween) {
  auto clock = std::make_shared<headless::VirtualClock>();
  MainQueue queue(clock);
  WatchedLoop loop;
  // Posted from another thread, as the shell's workers do.
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) {
      queue.post(loop.task(i, [&] { clock->advance_to(clock->now() + kMainLoopTurn); }));
    }
  });
  poster.join();
  loop.run_until_idle();
  EXPECT_EQ(loop.log, kPaintedBetweenTurns);
}

TEST(MainQueue, AnswersHandedToTheMainLoopTakeTurnsAsWell) {
  WatchedLoop loop;
  for (int i = 0; i < 3; ++i) {
    run_soon_on_main(loop.task(i, [] { std::this_thread::sleep_for(kMainLoopTurn); }));
  }
  loop.run_until_idle();
  EXPECT_EQ(loop.log, kPaintedBetweenTurns);
}

}  // namespace
}  // namespace shell::gtk
