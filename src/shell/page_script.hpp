#pragma once
// A script the webview runs at the start of every document.

#include <string>

namespace shell {

// Where a page script runs: beside the page's own scripts, or in the bridge's
// script world, whose globals and built-ins page code can neither reach nor
// replace.
enum class ScriptWorld { Page, Bridge };

struct PageScript {
  std::string source;
  bool main_frame_only = false;
  ScriptWorld world = ScriptWorld::Page;
};

}  // namespace shell
