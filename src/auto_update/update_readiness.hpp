#pragma once
// The version of an installed update that waits for the next launch. Managed
// state, written by the update pass and read by `update_state`.

#include <mutex>
#include <optional>
#include <string>

namespace ume {

class UpdateReadiness {
 public:
  std::optional<std::string> version() const {
    std::lock_guard lock(mutex_);
    return version_;
  }
  void store(std::string version) {
    std::lock_guard lock(mutex_);
    version_ = std::move(version);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> version_;
};

}  // namespace ume
