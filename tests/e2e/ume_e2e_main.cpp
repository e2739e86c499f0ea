// The application as the end-to-end tests run it: ume's own entry routine and
// compiled-in values, plus trust in the server certificate that the tests made
// for their loopback product site. Release builds never trust one.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/compiled_values.hpp"
#include "lib/app_main.hpp"

namespace {

constexpr const char* kCertificateVariable = "UME_E2E_SERVER_CERTIFICATE";

}  // namespace

int main(int argc, char** argv) {
  const char* certificate = std::getenv(kCertificateVariable);
  if (certificate == nullptr || *certificate == '\0') {
    std::fprintf(stderr, "ume_e2e: %s must name the test site's certificate (PEM)\n",
                 kCertificateVariable);
    return 2;
  }
  const ume::CompiledValues values = ume::product_values();
  return ume::app_main(argc, argv, values,
                       shell::gtk::GtkOptions::TrustedCertificate{std::string(values.site_host),
                                                                  certificate});
}
