#pragma once
// Brings back a webview whose web content process has ended: it is reloaded,
// unless terminations keep coming (the third within 60 s, wherever they
// happened), and then it goes to the start screen in its crash-loop mode, which
// stays quiet and offers a restart. A process that held several webviews is
// one termination, counted and reported once; each of its webviews is brought
// back alike.

#include "shell/webview_hooks.hpp"

namespace ume {

// The hook, with a crash history of its own that every webview shares.
shell::TerminationHook content_process_termination_hook();

}  // namespace ume
