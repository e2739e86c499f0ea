#pragma once
// What a title bar that shows the page's location says: the page's host, and
// whether its connection is secure or why the page failed to load. No engine
// type: the title bar (page_title_bar.hpp) shows what this says.

#include <string>
#include <string_view>

namespace shell::gtk {

struct PageLocationText {
  std::string title;
  std::string subtitle;
  bool operator==(const PageLocationText&) const = default;
};

// `secure`: the page came over https with a certificate the engine accepted.
PageLocationText page_location_text(std::string_view uri, bool secure);
PageLocationText failed_page_location_text(std::string_view uri, std::string_view error);

}  // namespace shell::gtk
