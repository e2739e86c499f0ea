/*
 * Starts a detached pthread that names itself and then runs the body; the name and body travel in
 * a heap ThreadStart whose ownership passes to the new thread only once pthread_create succeeds.
 */
#include "shell/named_thread.hpp"

#include <pthread.h>

#include <memory>

#include "util/os_error.hpp"

namespace shell {

namespace {

constexpr std::size_t kMaxNameBytes = 15;

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_entry(void* argument) {
  // The thread frees the start record when the body returns.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  pthread_setname_np(pthread_self(), start->name.c_str());
  start->body();
  return nullptr;
}

}  // namespace

util::Status spawn_named_thread(std::string name, std::function<void()> body,
                                std::optional<std::size_t> stack_size) {
  // Linux thread names hold 15 bytes plus the terminator; a longer one makes pthread_setname_np
  // fail.
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(body)});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A rejected stack size skips pthread_create and is returned as the error.
  int error = stack_size ? pthread_attr_setstacksize(&attributes, *stack_size) : 0;
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attributes, thread_entry, start.get());
  pthread_attr_destroy(&attributes);
  // On failure start still owns the record and frees it.
  if (error != 0) return util::Error{util::os_error_text(error)};
  static_cast<void>(start.release());  // the thread owns it now
  return util::ok_status();
}

}  // namespace shell
