#pragma once
// The files built into the executable (Brotli-compressed at build time) that
// the shell serves on its asset origin. The descriptor refers to static
// tables only, so copying it is cheap.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct EmbeddedFile {
  std::string_view path;
  std::string_view mime_type;
  std::span<const unsigned char> brotli_body;
};

struct EmbeddedAssets {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> csp_script_hashes;
};

// A file as it is served: its body decompressed.
struct DecodedFile {
  std::string_view mime_type;
  std::string body;
};

// The file stored under exactly `path` ("/index.html"), decompressed; nullopt
// when no file has that path or its stored body is not one whole Brotli stream.
std::optional<DecodedFile> read_embedded_file(const EmbeddedAssets& assets, std::string_view path);

}  // namespace shell
