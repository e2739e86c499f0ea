/*
 * Runs build_app_context on a newly spawned thread and blocks on a one-shot answer until it
 * arrives, turning every failure along the way into a fatal exit.
 */
#include "config/context_thread.hpp"

#include "shell/one_answer.hpp"
#include "shell/process_entry.hpp"

namespace ume {

AppContext build_app_context_on_context_thread(const CompiledValues& values, EmbeddedAssets assets,
                                               ThreadSpawner spawn) {
  shell::OneAnswer<util::Result<AppContext>> built;
  const util::Status started = spawn(
      kContextThreadName,
      [&values, assets, sender = built.sender()] {
        sender.send(build_app_context(values, assets));
      },
      kContextThreadStack);
  if (!started) shell::exit_fatal("unable to create thread with 8MiB stack: " + started.error());
  auto result = built.receive();
  // An empty answer means no result was ever sent.
  if (!result) shell::exit_fatal("the application context thread ended without a context");
  if (!result->ok()) {
    shell::exit_fatal("the application context failed during its creation: " + result->error());
  }
  return std::move(result->value());
}

}  // namespace ume
