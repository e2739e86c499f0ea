#include "config/context_thread.hpp"

#include <optional>

#include "shell/process_entry.hpp"
#include "util/os_error.hpp"

namespace ume {

namespace {

struct ContextJob {
  const CompiledValues* values;
  EmbeddedAssets assets;
  std::optional<util::Result<AppContext>> result;  // written once, by the thread
};

void* run_context_job(void* argument) {
  auto* job = static_cast<ContextJob*>(argument);
  job->result.emplace(build_app_context(*job->values, job->assets));
  return nullptr;
}

}  // namespace

int start_thread_with_stack(pthread_t* thread, std::size_t stack_size, void* (*entry)(void*),
                            void* argument) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return error;
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  if (error == 0) error = pthread_create(thread, &attributes, entry, argument);
  pthread_attr_destroy(&attributes);
  return error;
}

AppContext build_app_context_on_context_thread(const CompiledValues& values,
                                               EmbeddedAssets assets, ThreadStarter start) {
  ContextJob job{&values, assets, std::nullopt};
  pthread_t thread;
  if (const int error = start(&thread, kContextThreadStack, run_context_job, &job); error != 0) {
    shell::exit_fatal("unable to create thread with 8MiB stack: " + util::os_error_text(error));
  }
  if (const int error = pthread_join(thread, nullptr); error != 0) {
    shell::exit_fatal("the application context thread could not be joined: " +
                  util::os_error_text(error));
  }
  if (!job.result->ok()) {
    shell::exit_fatal("the application context failed during its creation: " + job.result->error());
  }
  return std::move(job.result->value());
}

}  // namespace ume
