// Threads, time and the end of the event loop, on the headless backend in
// virtual time: sleepers wake when time comes or the loop ends, work for the
// main thread is refused once the loop has ended, the platform dies on the
// main thread whoever holds the last handle, timers, serial queues.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <thread>

#include "shell/headless/virtual_clock.hpp"
#include "shell/serial_queue.hpp"
#include "shell_harness.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;

// An application whose loop has run and not ended.
struct RunningApp : Harness {
  RunningApp() { start(); }
  // Handles are copies that can be taken to other threads and outlive the fixture's use of them.
  AppHandle handle() const { return app->handle(); }
};

// What a sleeper saw when it woke.
struct Waking {
  SleepEnd end;
  Clock::TimePoint at;
};

// sleep_for blocks, so it runs on its own thread. The handle is captured by value, and the wake
// time is read right after waking so it can be compared with virtual time.
std::future<Waking> sleep_in_a_thread(const AppHandle& app, Clock::Duration duration) {
  return std::async(std::launch::async, [app, duration] {
    const SleepEnd end = app.clock().sleep_for(duration);
    return Waking{end, app.clock().now()};
  });
}

// A zero-length wait only polls, telling whether the sleeper has woken without blocking the test.
bool is_ready(const std::future<Waking>& future) {
  return future.wait_for(0s) == std::future_status::ready;
}

TEST(Clock, SleepersWakeWhenVirtualTimeReachesTheirTime) {
  RunningApp running;
  const AppHandle app = running.handle();
  const Clock::TimePoint start = app.clock().now();
  auto short_sleep = sleep_in_a_thread(app, 45s);
  auto long_sleep = sleep_in_a_thread(app, 6h);
  // Waits until both threads are asleep on the virtual clock, so the advances below act on
  // sleepers that have already begun.
  running.platform->virtual_clock().wait_for_sleepers(2);

  running.platform->advance_time(45s);
  const Waking short_waking = short_sleep.get();
  EXPECT_EQ(short_waking.end, SleepEnd::Elapsed);
  EXPECT_EQ(short_waking.at, start + 45s);
  EXPECT_FALSE(is_ready(long_sleep));

  // This brings time to one second short of start + 6h, so the long sleeper must still be asleep.
  // The next 1s reaches start + 6h exactly.
  running.platform->advance_time(6h - 45s - 1s);
  EXPECT_FALSE(is_ready(long_sleep));
  running.platform->advance_time(1s);
  const Waking long_waking = long_sleep.get();
  EXPECT_EQ(long_waking.end, SleepEnd::Elapsed);
  EXPECT_EQ(long_waking.at, start + 6h);
}

TEST(Clock, TheLoopsEndWakesEverySleeperAndLaterSleepsEndAtOnce) {
  RunningApp running;
  const AppHandle app = running.handle();
  auto sleeper = sleep_in_a_thread(app, 6h);
  running.platform->virtual_clock().wait_for_sleepers(1);

  // Ending the loop interrupts the clock. The six-hour sleeper wakes with Interrupted, and a sleep
  // begun afterwards returns Interrupted without waiting.
  app.exit(0);
  EXPECT_EQ(sleeper.get().end, SleepEnd::Interrupted);
  EXPECT_EQ(app.clock().sleep_for(6h), SleepEnd::Interrupted);
}

TEST(Clock, TheSystemClockSleepsAndIsInterrupted) {
  SystemClock clock;
  EXPECT_EQ(clock.sleep_for(1ms), SleepEnd::Elapsed);
  auto sleeper = std::async(std::launch::async, [&clock] { return clock.sleep_for(6h); });
  // interrupt may come before the other thread has begun its sleep. The test still expects
  // Interrupted, because the clock stays interrupted, as the last sleep_for shows.
  clock.interrupt();
  EXPECT_EQ(sleeper.get(), SleepEnd::Interrupted);
  EXPECT_EQ(clock.sleep_for(6h), SleepEnd::Interrupted);
}

TEST(MainThread, WorkAskedForAfterTheLoopIsRefusedAtOnce) {
  RunningApp running;
  const AppHandle app = running.handle();
  std::atomic<bool> ran{false};
  const auto ask = [&] {
    return std::async(std::launch::async, [&] {
      return app.call_on_main<int>([&]() -> util::Result<int> {
        ran = true;
        return 1;
      });
    });
  };

  // Waiting when the loop ends: released.
  auto waiting = ask();
  while (running.platform->pending_main_work() == 0) std::this_thread::yield();
  // The busy-wait above ensures the request is already queued for the main thread, so this part
  // checks that waiting work is released rather than that new work is refused.
  app.exit(0);
  const util::Result<int> released = waiting.get();
  ASSERT_FALSE(released.ok());
  EXPECT_EQ(released.error(), kEventLoopGone);

  // Asked for afterwards: refused without waiting.
  const util::Result<int> refused = ask().get();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kEventLoopGone);
  // run_on_main reports the refusal by returning false.
  EXPECT_FALSE(
      std::async(std::launch::async, [&] { return app.run_on_main([&] { ran = true; }); }).get());
  // Running what is pending shows that neither refused task was queued. ran stays false, including
  // for the request that was waiting when the loop ended.
  running.platform->run_pending();
  EXPECT_FALSE(ran);
}

TEST(MainThread, TheLastHandleInAWorkerLeavesThePlatformToTheMainThread) {
  RunningApp running;
  std::thread::id destroyed_on;
  running.platform->when_destroyed([&] { destroyed_on = std::this_thread::get_id(); });

  std::promise<void> app_gone;
  // Each default is the opposite of the expected outcome, so a worker that never writes a field
  // fails its check.
  struct Seen {
    bool main_thread = true;
    bool posted = true;
    std::string call_error;
    SleepEnd sleep = SleepEnd::Elapsed;
  } seen;
  // The worker waits on app_gone, so every call below comes after the App has been reset on the
  // main thread.
  std::thread worker([app = running.handle(), gone = app_gone.get_future(), &seen]() mutable {
    gone.wait();
    seen.main_thread = app.is_main_thread();
    seen.posted = app.run_on_main([] {});
    const auto answer = app.call_on_main<int>([]() -> util::Result<int> { return 1; });
    seen.call_error = answer.ok() ? "answered" : answer.error();
    seen.sleep = app.clock().sleep_for(6h);
    // The last handle goes with this thread's lambda.
  });

  // Resetting the App destroys the platform on this thread at once, though the worker still holds
  // a handle. destroyed_on is checked again after the worker's handle is gone.
  running.app.reset();
  const std::thread::id main_thread = std::this_thread::get_id();
  EXPECT_EQ(destroyed_on, main_thread);
  app_gone.set_value();
  worker.join();
  EXPECT_EQ(destroyed_on, main_thread);
  EXPECT_FALSE(seen.main_thread);
  EXPECT_FALSE(seen.posted);
  EXPECT_EQ(seen.call_error, kEventLoopGone);
  EXPECT_EQ(seen.sleep, SleepEnd::Interrupted);
}

// A command answered from a worker after the application and its platform
// are gone: the answer goes nowhere (this once wrote into the freed platform).
TEST(MainThread, AnAnswerFromAWorkerAfterThePlatformIsGoneGoesNowhere) {
  Harness harness;
  std::optional<InvokeRequest> held;
  AppBuilder builder = harness.recording_builder();
  // The handler takes the request, with its responder, and returns true to claim it without
  // answering, so the request stays open.
  builder.command_handler([&held](AppHandle&, InvokeRequest& request) {
    held.emplace(std::move(request));
    return true;
  });
  harness.app.emplace(harness.build(std::move(builder)).value());
  ASSERT_EQ(harness.app->run(), 0);
  const int request =
      harness.platform->send_request("main", "later", nlohmann::json::object(), kOrigin);
  EXPECT_EQ(harness.carry(request).body, "<no reply>");
  ASSERT_TRUE(held.has_value());

  // The App and its platform are destroyed first. Resolving afterwards from another thread is
  // expected to deliver nothing and to leave the freed platform untouched.
  harness.app.reset();
  std::thread([&held] { held->responder.resolve("late"); }).join();
}

TEST(Timers, RunOnTheMainThreadAtTheirVirtualTimeUnlessCancelled) {
  RunningApp running;
  const AppHandle app = running.handle();
  const Clock::TimePoint start = app.clock().now();
  std::vector<std::pair<std::string, Clock::Duration>> fired;
  const auto timer = [&](std::string name, Clock::Duration delay) {
    return app
        .run_on_main_after(delay,
                           [&, name] {
                             EXPECT_TRUE(app.is_main_thread()) << name;
                             fired.emplace_back(name, app.clock().now() - start);
                           })
        .value();
  };
  // The cancelled timer's task captures a copy of held, so use_count is back to 1 only if cancel
  // releases the task.
  const auto held = std::make_shared<int>(0);
  const Timer cancelled =
      app.run_on_main_after(60s, [&, held] { fired.emplace_back("cancelled", 60s); }).value();
  timer("six hours", 6h);
  timer("45 s", 45s);
  // This timer is set from another thread with the same delay and fires after the first 45 s
  // timer, in the order the timers were set.
  std::async(std::launch::async, [&] { timer("45 s, later", 45s); }).get();

  // 44 s is one second short of the earliest deadline, so nothing has fired.
  running.platform->advance_time(44s);
  EXPECT_TRUE(fired.empty());
  cancelled.cancel();
  EXPECT_EQ(held.use_count(), 1) << "a cancelled timer still holds its task";
  // This passes every remaining deadline. Times are measured from start when each timer fires, so
  // the six-hour timer records 6h, though the clock ends at 6h 44s.
  running.platform->advance_time(6h);
  const std::vector<std::pair<std::string, Clock::Duration>> expected = {
      {"45 s", 45s}, {"45 s, later", 45s}, {"six hours", 6h}};
  EXPECT_EQ(fired, expected);

  app.exit(0);
  const auto after_the_loop = app.run_on_main_after(1s, [] {});
  ASSERT_FALSE(after_the_loop.ok());
  EXPECT_EQ(after_the_loop.error(), kEventLoopGone);
}

TEST(SerialQueue, RunsItsTasksOneAtATimeInOrderOnThePool) {
  ManualTaskPool pool;
  const SerialQueue queue(pool);
  std::vector<int> order;
  queue.submit([&] {
    order.push_back(1);
    // A task submitted from a running task goes to the end of the queue, behind 2 and 3, which
    // were already waiting.
    queue.submit([&] { order.push_back(4); });
  });
  queue.submit([&] { order.push_back(2); });
  queue.submit([&] { order.push_back(3); });
  EXPECT_EQ(pool.pending(), 1u) << "one pool task runs the whole queue";
  pool.run_all();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SerialQueue, NeverOverlapsOnAPoolOfManyWorkers) {
  // Four workers, with other pool tasks spawned between submits, give the queue's runs a chance to
  // overlap. running counts tasks in progress, so any overlap is recorded.
  ThreadTaskPool pool(4);
  const SerialQueue queue(pool);
  constexpr int kTasks = 500;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::vector<int> order;
  OneAnswer<bool> done;
  for (int i = 0; i < kTasks; ++i) {
    // Other work on the same pool goes on beside the queue.
    pool.spawn([] {});
    queue.submit([&, i, sender = done.sender()] {
      if (running.fetch_add(1) != 0) overlapped = true;
      // order has no lock. The test relies on the queue never running two tasks at once.
      order.push_back(i);
      running.fetch_sub(1);
      if (i == kTasks - 1) sender.send(true);
    });
  }
  ASSERT_EQ(done.receive(), true);
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(order[i], i);
}

TEST(SerialQueue, OnceClosedDropsWhatWaitsAndTakesNothing) {
  ManualTaskPool pool;
  const SerialQueue queue(pool);
  const auto held = std::make_shared<int>(0);
  bool ran = false;
  ASSERT_TRUE(queue.submit([held, &ran] { ran = true; }));
  // close drops the waiting task and what it captured, so held's count falls to 1 before the pool
  // runs anything.
  queue.close();
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_FALSE(queue.submit([&ran] { ran = true; }));
  pool.run_all();
  EXPECT_FALSE(ran);
}

// A loop the test turns by hand: each run the queue schedules waits here.
struct ManualLoop {
  // Each entry is a run the queue asked to have scheduled. turn performs the oldest one.
  std::deque<std::function<void()>> runs;

  SerialQueue::Scheduler scheduler() {
    return [this](std::function<void()> run) { runs.push_back(std::move(run)); };
  }
  void turn() {
    ASSERT_FALSE(runs.empty());
    auto run = std::move(runs.front());
    runs.pop_front();
    run();
  }
};

// A queue that takes turns, whose tasks each take `cost` of virtual time.
struct QueueInTurns {
  std::shared_ptr<headless::VirtualClock> clock = std::make_shared<headless::VirtualClock>();
  ManualLoop loop;
  // Runs are scheduled on the manual loop and timed on the virtual clock against a 4 ms budget per
  // run.
  SerialQueue queue{loop.scheduler(), {clock, 4ms}};
  std::vector<int> order;

  void submit(int number, Clock::Duration cost) {
    queue.submit([this, number, cost] {
      // Nothing else moves the virtual clock, so each task spends its cost by advancing it.
      clock->advance_to(clock->now() + cost);
      order.push_back(number);
    });
  }
};

TEST(SerialQueue, InTurnsEndsARunOnceItsBudgetIsSpentAndKeepsTheOrder) {
  QueueInTurns q;
  for (int i = 0; i < 3; ++i) q.submit(i, 1ms);
  // Submitted by a task: after everything already waiting.
  q.queue.submit([&] {
    q.order.push_back(3);
    q.submit(9, 1ms);
  });
  for (int i = 4; i < 9; ++i) q.submit(i, 1ms);
  ASSERT_EQ(q.loop.runs.size(), 1u);

  // With 1 ms tasks and a 4 ms budget, the first run does 0, 1 and 2 (3 ms). It then does 3, which
  // costs nothing and queues 9, and then 4, which reaches 4 ms and ends the run. The second run
  // does 5 to 8, and 9 waits for a third.
  q.loop.turn();
  EXPECT_EQ(q.order, (std::vector<int>{0, 1, 2, 3, 4}));
  ASSERT_EQ(q.loop.runs.size(), 1u) << "the tasks left wait for one more run";
  q.loop.turn();
  EXPECT_EQ(q.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  q.loop.turn();
  EXPECT_EQ(q.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(q.loop.runs.empty());

  // The last run found the queue empty, so nothing was scheduled. This submit asks for a new run.
  q.submit(10, 1ms);
  EXPECT_EQ(q.loop.runs.size(), 1u) << "a queue that ran dry is scheduled anew";
}

TEST(SerialQueue, InTurnsRunsOneTaskAtLeastPerRun) {
  QueueInTurns q;
  // Each 10 ms task alone exceeds the 4 ms budget, yet every run still performs one, so three
  // turns finish three tasks.
  for (int i = 0; i < 3; ++i) q.submit(i, 10ms);
  for (std::size_t run = 1; run <= 3; ++run) {
    q.loop.turn();
    EXPECT_EQ(q.order.size(), run);
  }
  EXPECT_TRUE(q.loop.runs.empty());
}

TEST(SerialQueue, InTurnsClosedBetweenRunsRunsNothingMore) {
  QueueInTurns q;
  for (int i = 0; i < 8; ++i) q.submit(i, 1ms);
  q.loop.turn();
  q.queue.close();
  // The run scheduled before close is still turned, but it performs nothing and schedules nothing
  // further.
  q.loop.turn();
  EXPECT_EQ(q.order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(q.loop.runs.empty());
}

}  // namespace
}  // namespace shell
