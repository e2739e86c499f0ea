// The application as the end-to-end tests run it: ume's own entry routine and
// compiled-in values, plus trust in the server certificate that the tests made
// for their loopback product site and the other hosts it answers for
// (UME_E2E_CERTIFICATE_HOSTS, comma-separated), and hooks that tell the tests what the
// shell heard (hook_observer.hpp). Release builds have neither.
//
// Its updater asks the tests' loopback update service: both endpoints on
// UME_E2E_UPDATE_HOST ("127.0.0.1:<port>"; without it a loopback port where
// nothing listens), with the key of UME_E2E_UPDATE_PUBLIC_KEY and trust in the
// authority of UME_E2E_UPDATE_CA.
//
// With UME_E2E_BACKGROUND_REPORT naming a file, the setup also starts a
// background thread in the update thread's place that holds a handle for the
// rest of the process: it writes what a write to a closed pipe does and what a
// program it starts finds of its signals, then sleeps on the application's
// clock until the event loop ends, and then still calls the main thread.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/compiled_values.hpp"
#include "hook_observer.hpp"
#include "lib/app_main.hpp"

namespace {

constexpr const char* kCertificateVariable = "UME_E2E_SERVER_CERTIFICATE";
constexpr const char* kCertificateHostsVariable = "UME_E2E_CERTIFICATE_HOSTS";
constexpr const char* kBackgroundReportVariable = "UME_E2E_BACKGROUND_REPORT";
constexpr const char* kUpdateHostVariable = "UME_E2E_UPDATE_HOST";
constexpr const char* kUpdatePublicKeyVariable = "UME_E2E_UPDATE_PUBLIC_KEY";
constexpr const char* kUpdateCaVariable = "UME_E2E_UPDATE_CA";

std::string_view variable_or(const char* name, std::string_view otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : otherwise;
}

std::string closed_pipe_write() {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  close(ends[0]);
  const bool failed_with_epipe = write(ends[1], "x", 1) == -1 && errno == EPIPE;
  close(ends[1]);
  return failed_with_epipe ? "EPIPE" : "no EPIPE";
}

void background_thread(shell::AppHandle app, const std::string& report) {
  std::ofstream(report) << "closed pipe: " << closed_pipe_write() << "\n" << std::flush;
  // The child's own status lines, as it inherited them.
  (void)std::system(("grep '^Sig' /proc/self/status >> '" + report + "'").c_str());
  std::ofstream(report, std::ios::app) << "sleeping\n" << std::flush;
  if (app.clock().sleep_for(std::chrono::hours(6)) != shell::SleepEnd::Interrupted) return;
  // After the loop: answered at once, without the main thread.
  (void)app.call_on_main<int>([]() -> util::Result<int> { return 0; });
}

std::vector<std::string> certificate_hosts(std::string_view site_host) {
  std::vector<std::string> hosts{std::string(site_host)};
  const char* others = std::getenv(kCertificateHostsVariable);
  std::string_view rest = others != nullptr ? others : "";
  while (!rest.empty()) {
    const std::string_view host = rest.substr(0, rest.find(','));
    if (!host.empty()) hosts.emplace_back(host);
    rest.remove_prefix(std::min(rest.size(), host.size() + 1));
  }
  return hosts;
}

}  // namespace

int main(int argc, char** argv) {
  const char* certificate = std::getenv(kCertificateVariable);
  if (certificate == nullptr || *certificate == '\0') {
    std::fprintf(stderr, "ume_e2e: %s must name the test site's certificate (PEM)\n",
                 kCertificateVariable);
    return 2;
  }
  ume::SetupSteps steps;
  if (const char* report = std::getenv(kBackgroundReportVariable)) {
    steps.update_scheduler = [report = std::string(report)](shell::AppHandle app) {
      background_thread(std::move(app), report);
    };
  }
  ume::CompiledValues values = ume::product_values();
  values.update_primary_host = variable_or(kUpdateHostVariable, "127.0.0.1:9");
  values.update_fallback_host = values.update_primary_host;
  values.update_public_key = variable_or(kUpdatePublicKeyVariable, values.update_public_key);
  values.update_trusted_ca = variable_or(kUpdateCaVariable, "");
  return ume::app_main(
      argc, argv, values,
      shell::gtk::GtkOptions::TrustedCertificate{certificate_hosts(values.site_host), certificate},
      std::move(steps), ume_e2e::add_hook_observer);
}
