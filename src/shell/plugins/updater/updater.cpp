/*
 * Ties the updater's steps together: build checks and prepares the settings once, check asks the
 * filled endpoints, download fetches a found archive and verifies it, and install puts it over the
 * bundle that holds the configured executable.
 */
#include "shell/plugins/updater/updater.hpp"

#include <utility>

#include "shell/plugins/updater/bundle_install.hpp"
#include "shell/plugins/updater/endpoint_template.hpp"
#include "shell/plugins/updater/minisign.hpp"
#include "shell/plugins/updater/update_check.hpp"
#include "shell/plugins/updater/update_download.hpp"

namespace shell::plugins::updater {

// Only the key and the environment are taken from the builder; its endpoint templates give way to
// the filled URLs.
Updater::Updater(std::vector<util::Url> endpoints, util::Version running, UpdaterBuilder builder)
    : endpoints_(std::move(endpoints)),
      running_(std::move(running)),
      public_key_(std::move(builder.public_key)),
      environment_(std::move(builder.environment)) {}

util::Result<Updater> Updater::build(UpdaterBuilder builder) {
  if (builder.endpoints.empty()) return util::Error{kNoEndpoints};
  auto running = util::parse_version(builder.environment.running_version);
  if (!running)
    return util::Error{"the running version is no semantic version: " + running.error()};
  // The templates are filled with the running version as written, not the parsed one.
  auto endpoints = fill_endpoints(builder.endpoints, builder.environment.platform,
                                  builder.environment.running_version);
  if (!endpoints) return util::Error{endpoints.error()};
  return Updater(std::move(*endpoints), std::move(*running), std::move(builder));
}

util::Result<std::optional<FoundUpdate>> Updater::check() const {
  // Each check gets a new fetcher, with its own copy of the client.
  return check_for_update(endpoints_, running_, environment_.platform,
                          endpoint_fetcher(environment_.client));
}

util::Result<std::vector<std::uint8_t>> Updater::download(const FoundUpdate& update) const {
  // No headers are passed, so Accept defaults to application/octet-stream. The signature is
  // checked against the whole archive, and on failure its bytes are dropped.
  auto archive = download_update_archive(environment_.client, update.url, {});
  if (!archive) return archive;
  if (const util::Status verified = verify(public_key_, update.signature, *archive); !verified) {
    return util::Error{verified.error()};
  }
  return archive;
}

util::Status Updater::install(std::span<const std::uint8_t> archive) const {
  auto location = bundle_of_executable(environment_.executable);
  if (!location) return util::Error{location.error()};
  return install_update_archive(*location, archive);
}

}  // namespace shell::plugins::updater
