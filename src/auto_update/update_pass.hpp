#pragma once
// One attempt to bring the installed application up to date: check, download,
// verify, install. The background pass then records the version and tells the
// pages; the install-now command restarts instead.

#include <optional>
#include <string>
#include <variant>

#include "shell/app.hpp"
#include "util/result.hpp"

namespace ume {

inline constexpr const char* kUpdateReadyEvent = "ume://update-ready";

// The steps both share: the installed version, nothing when no newer version
// is found, or the updater's error text from the first step that failed.
util::Result<std::optional<std::string>> install_available_update(const shell::AppHandle& app);

struct NothingToInstall {};
struct InstalledUpdate {
  std::string version;
};
struct FailedUpdate {
  std::string error;
};
using UpdatePassOutcome = std::variant<NothingToInstall, InstalledUpdate, FailedUpdate>;

// The background pass: after an install, stores the version in
// `UpdateReadiness` and emits kUpdateReadyEvent with it to every page.
UpdatePassOutcome check_and_install_update(const shell::AppHandle& app);

}  // namespace ume
