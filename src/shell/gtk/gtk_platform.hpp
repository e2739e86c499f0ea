#pragma once
// The desktop backend: a GTK 3 application whose windows each hold one
// WebKitGTK webview. One instance per process: a later launch of the same
// application hands its command-line URLs to the running one and ends.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell {
class Platform;  // shell/backend/platform.hpp
}  // namespace shell

namespace shell::gtk {

struct GtkOptions {
  // Names the application on the session bus (single instance) and its
  // website data folders.
  std::string application_id;
  std::vector<std::string> arguments;  // argv, the program first
  struct TrustedCertificate {
    std::vector<std::string> hosts;
    std::string pem_file;
  };
  // Test programs only: a certificate the engine accepts for these hosts.
  std::optional<TrustedCertificate> trusted_certificate;
};

// Call on the thread that will run the event loop: it becomes the main thread.
std::unique_ptr<shell::Platform> make_gtk_platform(GtkOptions options);

}  // namespace shell::gtk
