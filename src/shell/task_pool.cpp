#include "shell/task_pool.hpp"

#include <cstdio>

#include "shell/named_thread.hpp"

// LeakSanitizer's own call, present only in sanitizer builds.
extern "C" void __lsan_ignore_object(const void* object) __attribute__((weak));

namespace shell {

struct ThreadTaskPool::Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;

  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return !tasks.empty(); });
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }
};

ThreadTaskPool::ThreadTaskPool(unsigned workers)
    : workers_(workers == 0 ? 2 : workers), queue_(new Queue) {
  // Detached workers wait on the queue until the process ends, so it is never
  // freed: on purpose, not a leak.
  if (__lsan_ignore_object != nullptr) __lsan_ignore_object(queue_);
}

void ThreadTaskPool::start_workers() {
  for (unsigned i = 0; i < workers_; ++i) {
    Queue* queue = queue_;
    const auto started =
        spawn_named_thread("task-pool-" + std::to_string(i), [queue] { queue->work(); });
    if (!started) std::fprintf(stderr, "task pool: %s\n", started.error().c_str());
  }
}

void ThreadTaskPool::spawn(std::function<void()> task) {
  std::call_once(started_, [this] { start_workers(); });
  {
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.push_back(std::move(task));
  }
  queue_->ready.notify_one();
}

}  // namespace shell
