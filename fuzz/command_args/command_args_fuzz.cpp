// The page's JSON arguments of every command the permission manifests know
// (ume's own commands and every plugin's), on ume assembled headless. Input:
// one byte choosing the command, one choosing the calling page (the product
// site or the start screen), then the request body. Every request must get a
// well-formed answer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capabilities/manifest_tables.hpp"
#include "common/headless_ume.hpp"
#include "common/page_reply.hpp"

namespace {

constexpr std::string_view kAppCommandsKey = "__app-acl__";
constexpr std::string_view kCorePrefix = "core:";

// How a page names a manifest's command: bare for the application's own,
// "plugin:<plugin>|<command>" for the rest (core plugins without "core:").
std::string page_command(std::string_view manifest_key, std::string_view command) {
  if (manifest_key == kAppCommandsKey) return std::string(command);
  if (manifest_key.starts_with(kCorePrefix)) manifest_key.remove_prefix(kCorePrefix.size());
  return "plugin:" + std::string(manifest_key) + "|" + std::string(command);
}

const std::vector<std::string>& every_command() {
  static const std::vector<std::string> commands = [] {
    std::vector<std::string> all;
    for (const ume::ManifestTable& table : ume::kManifestTables) {
      for (std::string_view command : table.commands) {
        all.push_back(page_command(table.key, command));
      }
    }
    return all;
  }();
  return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string& command = every_command()[data[0] % every_command().size()];
  const std::string& origin = data[1] % 2 == 0 ? ume::fuzz::kSite : ume::fuzz::kStartScreen;
  auto body = std::make_shared<shell::headless::RequestBody>(
      std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
  ume::fuzz::HeadlessUme ume;
  if (const auto reply = ume.call("main", command, std::move(body), origin)) {
    ume::fuzz::check_page_reply(*reply);
  }
  return 0;
}
