#pragma once
// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes (a fuzz target keeps one for the
// whole run; libFuzzer ends the run through exit, which runs the destructor).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ume::fuzz {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ume-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Removes what the folder holds, keeping the folder.
  void empty() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  std::filesystem::path path_;
};

}  // namespace ume::fuzz
