#pragma once
// What the backend's parts need from the platform that owns them: the
// delegate to report to and the labels of the webviews it made. Main thread.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/backend/platform.hpp"

namespace shell::gtk {

class PageView;

class Host {
 public:
  virtual ~Host() = default;
  // nullptr once the shell has let go of the platform.
  virtual PlatformDelegate* delegate() const = 0;
  virtual std::optional<std::string> label_of(WebKitWebView* view) const = 0;
  virtual PageView* page(const std::string& label) const = 0;
  // The window is being destroyed: drop what refers to it.
  virtual void forget_window(const std::string& label) = 0;
};

}  // namespace shell::gtk
