// The texts pages name their row caches by. Whatever the text, the file it
// names must be one entry directly inside the application data directory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/finding.hpp"
#include "common/scratch_folder.hpp"
#include "row_cache/row_cache_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ume::fuzz::ScratchFolder scratch;
  const std::filesystem::path data_directory = scratch.path() / "data";
  const std::string_view db(reinterpret_cast<const char*>(data), size);
  const auto file =
      ume::row_cache_file([&] { return util::Result<std::filesystem::path>(data_directory); }, db);
  if (!file) return 0;
  const std::filesystem::path name = file->filename();
  if (file->parent_path() == data_directory && name != "." && name != ".." &&
      file->lexically_normal() == *file) {
    return 0;
  }
  ume::fuzz::report_finding("a row cache text names a file outside the data directory: " +
                            file->string());
}
