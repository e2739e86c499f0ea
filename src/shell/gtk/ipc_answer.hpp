#pragma once
// What both roads of a page's command requests (the IPC scheme and the
// extension's messages) need to answer from any thread: the request object
// kept alive until answered and let go on the main thread, and the answer
// given there at once when it is already the main thread.

#include <glib-object.h>

#include <memory>
#include <utility>

#include "shell/gtk/main_queue.hpp"

namespace shell::gtk {

// What a request that no webview of the application sent is told.
inline constexpr const char* kNoWebviewError =
    "the request comes from no webview of this application";

// Runs `task` at once on the main thread, or else soon on the main loop: an
// answer given on the main thread costs no extra turn of the loop.
template <class Task>
void on_main(Task task) {
  if (g_main_context_is_owner(g_main_context_default())) {
    task();
  } else {
    run_soon_on_main(std::move(task));
  }
}

// Keeps `object` alive until the last copy is gone; the reference is let go
// on the main thread, wherever that happens.
template <class T>
std::shared_ptr<T> hold(T* object) {
  g_object_ref(object);
  return {object, [](T* held) { on_main([held] { g_object_unref(held); }); }};
}

}  // namespace shell::gtk
