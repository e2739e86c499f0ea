#pragma once
// ume on the headless backend with its updater pointed at a loopback update
// service, running from a bundle folder of its own that an update replaces.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "minisign_signer.hpp"
#include "temp_folder.hpp"
#include "update_archive_builder.hpp"
#include "update_server_fixture.hpp"

namespace ume::testing {

inline const std::string kManifestPath = "/manifest/linux/x86_64/0.1.24";
inline const std::string kFallbackPath = "/fallback/linux-x86_64.json";
inline const std::string kArchivePath = "/archives/update.tar.gz";
// The executable of the bundle an update brings: a script, which an install
// takes as readily as an ELF file.
inline const std::string kNewExecutable = "#!/bin/sh\n# new\n";

// How the service offers an update, where it departs from the usual.
struct UpdateOffer {
  int archive_status = 200;
  const test_fixtures::MinisignSigner* signer = nullptr;  // nullptr: the scene's own
  mode_t executable_mode = 0755;
};

class UpdateScene {
 public:
  UpdateScene() {
    std::filesystem::create_directories(bundle() / "bin");
    std::ofstream(bundle() / "bin" / "ume") << "old";
  }

  std::filesystem::path bundle() const { return folder_ / "ume.app"; }
  // The executable's content: "old" until an update replaced the bundle.
  std::string installed() const {
    std::ifstream in(bundle() / "bin" / "ume");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whatever lies beside the bundle but the install lock.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename();
      if (name != "ume.app" && !name.ends_with(".update-lock")) names.push_back(name);
    }
    return names;
  }

  // An archive of a bundle whose executable is kNewExecutable, signed.
  void offer(const std::string& version, const UpdateOffer& how = {}) {
    const auto archive = test_fixtures::UpdateArchiveBuilder()
                             .folder("ume.app/")
                             .folder("ume.app/bin/")
                             .file("ume.app/bin/ume", kNewExecutable, how.executable_mode)
                             .tar_gz();
    const auto archive_file = server.dir() / "update.tar.gz";
    std::ofstream(archive_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    const std::string signature =
        test_fixtures::base64((how.signer ? *how.signer : signer)
                                  .sign(archive, test_fixtures::MinisignSigner::Form::Prehashed));
    const nlohmann::json manifest = {
        {"version", version},
        {"platforms",
         {{"linux-x86_64-app", {{"url", server.url(kArchivePath)}, {"signature", signature}}}}}};
    server.set_routes(
        {{kManifestPath, {{"status", 200}, {"body", manifest.dump()}}},
         {kArchivePath, {{"status", how.archive_status}, {"body_file", archive_file.string()}}}});
  }

  // The application, its updater asking the service's two endpoints.
  std::unique_ptr<HeadlessUme> start(
      std::optional<std::vector<std::string>> endpoints = std::nullopt) {
    const nlohmann::json settings = {
        {"endpoints", endpoints ? *endpoints
                                : std::vector{server.url("/manifest/{{target}}/{{arch}}/"
                                                         "{{current_version}}"),
                                              server.url("/fallback/{{target}}-{{arch}}.json")}},
        {"pubkey", test_fixtures::base64(signer.public_key_file())}};
    auto ume = std::make_unique<HeadlessUme>(
        SetupSteps{}, shell::Monitor{"screen", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1}, nullptr,
        [settings](shell::ShellConfig& config) {
          config.plugin_settings.insert_or_assign("updater", settings);
        },
        [this](shell::plugins::updater::UpdaterEnvironment& environment) {
          environment.client.trusted_ca_file = server.ca_file().string();
          environment.executable = (bundle() / "bin" / "ume").string();
        });
    EXPECT_EQ(ume->app->run(), 0);
    return ume;
  }

  test_fixtures::UpdateServer server;
  test_fixtures::MinisignSigner signer;

 private:
  test_fixtures::TempFolder folder_;
};

}  // namespace ume::testing
