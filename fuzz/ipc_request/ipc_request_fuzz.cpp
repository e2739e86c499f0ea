// A page's request as the backend receives it, on ume assembled headless:
// the command header (percent-encoded, or missing), the Origin header, the
// invoke key (right, wrong or missing), the calling document and the body,
// read in pieces. Also the asset scheme's request path. Every request must
// get a well-formed answer or, with a wrong key, none at all.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/headless_ume.hpp"
#include "common/page_reply.hpp"
#include "shell/gtk/scheme_paths.hpp"

namespace {

using ume::fuzz::HeadlessUme;

std::optional<std::string> maybe_text(FuzzedDataProvider& input) {
  if (!input.ConsumeBool()) return std::nullopt;
  return input.ConsumeRandomLengthString(256);
}

std::optional<std::string> chosen_origin(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return ume::fuzz::kSite;
    case 1:
      return ume::fuzz::kStartScreen;
    case 2:
      return std::nullopt;
    default:
      return input.ConsumeRandomLengthString(256);
  }
}

// The platform's default (the page's own key, the webview's main document),
// none at all, or any text.
std::optional<std::optional<std::string>> default_none_or_text(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return std::nullopt;
    case 1:
      return std::optional<std::string>();
    default:
      return std::optional<std::string>(input.ConsumeRandomLengthString(64));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  HeadlessUme ume;
  const std::string webview = input.ConsumeBool() ? "main" : input.ConsumeRandomLengthString(32);
  const auto command = shell::gtk::ipc_command_of(maybe_text(input));
  const auto origin = chosen_origin(input);
  const auto key = default_none_or_text(input);
  const auto document = default_none_or_text(input);
  if (const auto path = shell::gtk::asset_path_of(input.ConsumeRandomLengthString(256))) {
    (void)ume.platform().asset(*path);
  }
  auto body = std::make_shared<shell::headless::RequestBody>(input.ConsumeRemainingBytesAsString());
  const int id = ume.platform().send_request(webview, command, body, origin, key, document);
  ume.settle();
  if (const auto reply = ume.platform().reply(id)) ume::fuzz::check_page_reply(*reply);
  return 0;
}
