#pragma once
// The updater: one check of the endpoints, the download and signature check of
// what it found, and the install over the running bundle. Each use builds its
// own updater; nothing carries over from one to the next.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/plugins/updater/found_update.hpp"
#include "shell/plugins/updater/https_get.hpp"
#include "shell/plugins/updater/update_platform.hpp"
#include "util/result.hpp"
#include "util/semver.hpp"
#include "util/url.hpp"

namespace shell::plugins::updater {

// What the running program tells its updater about itself.
struct UpdaterEnvironment {
  UpdatePlatform platform;
  std::string running_version;
  HttpsClient client;      // user agent, trusted CA, time limits
  std::string executable;  // the running executable, inside the bundle an install replaces
};

// The updater's settings and environment, before they are checked.
struct UpdaterBuilder {
  std::vector<std::string> endpoints;  // URL templates, in the order they are asked
  std::string public_key;              // minisign, Base64 of the key file
  UpdaterEnvironment environment;
};

inline constexpr const char* kNoEndpoints = "Updater does not have any endpoints set.";

class Updater {
 public:
  // Refuses a builder without endpoints (kNoEndpoints), with a template that
  // is no URL, or with a running version that is no semantic version.
  static util::Result<Updater> build(UpdaterBuilder builder);

  // No update, the update found, or why no endpoint could tell.
  util::Result<std::optional<FoundUpdate>> check() const;
  // The found update's archive, whole, once its signature verifies with the
  // settings' public key.
  util::Result<std::vector<std::uint8_t>> download(const FoundUpdate& update) const;
  // Puts the verified archive's bundle in place of the running one; this
  // process goes on with its old code.
  util::Status install(std::span<const std::uint8_t> archive) const;

 private:
  Updater(std::vector<util::Url> endpoints, util::Version running, UpdaterBuilder builder);

  std::vector<util::Url> endpoints_;
  util::Version running_;
  std::string public_key_;
  UpdaterEnvironment environment_;
};

}  // namespace shell::plugins::updater
