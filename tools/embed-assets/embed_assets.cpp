// Build-time tool: compresses the files the executable carries and writes one
// C++ source defining them as a shell::EmbeddedAssets table.
//
//   embed_assets --output <file.cpp> --function <qualified name>
//                [--hashed <path>]... <path>=<file>...
//
// <path> is the key the file is served under ("/index.html"); its extension
// picks the MIME type. Each --hashed path gets a content-security-policy
// script hash of its uncompressed body. Nothing is written unless every
// input is good.

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace {

struct Entry {
  std::string path;  // the key it is served under
  std::string file;  // where it is read from
};

// hashed holds served paths, not file names; check_paths requires each of them to be among
// entries.
struct Options {
  std::string output;
  std::string function;
  std::vector<std::string> hashed;
  std::vector<Entry> entries;
};

// mime_type views a string in mime_type_for's static table, so it stays valid for the whole run.
struct Asset {
  std::string path;
  std::string_view mime_type;
  std::string brotli_body;
  std::optional<std::string> script_hash;  // for the files named --hashed
};

// Returned directly from functions giving util::Result or util::Status, which accept a
// util::Error.
util::Error error(std::string message) { return {std::move(message)}; }

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The cast to unsigned char keeps bytes above 0x7f from reaching <cctype> as negative values,
// which is undefined behaviour.
bool is_identifier(std::string_view name) {
  auto is_start = [](char c) { return c == '_' || std::isalpha(static_cast<unsigned char>(c)); };
  auto is_part = [](char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); };
  return !name.empty() && is_start(name.front()) && std::ranges::all_of(name, is_part);
}

// "ns::name" or "ns::inner::name": the table's function lives in a namespace.
bool is_qualified_name(std::string_view name) {
  // At least one "::" is required. Each segment must be an identifier, so "::a", "a::" and
  // "a::::b" fail on an empty segment. "ns::inner::assets" checks "ns", then "inner", then the
  // final "assets".
  std::size_t sep = name.find("::");
  if (sep == std::string_view::npos) return false;
  do {
    if (!is_identifier(name.substr(0, sep))) return false;
    name.remove_prefix(sep + 2);
  } while ((sep = name.find("::")) != std::string_view::npos);
  return is_identifier(name);
}

util::Result<Entry> parse_entry(std::string_view arg) {
  std::size_t eq = arg.find('=');
  // A trailing '=' leaves no file name. A leading '=' gives an empty path, which the '/' check
  // below refuses.
  if (eq == std::string_view::npos || eq + 1 == arg.size()) {
    return error("expected <path>=<file>, got " + in_quotes(arg));
  }
  Entry entry{std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1))};
  if (!entry.path.starts_with('/')) {
    return error("path " + in_quotes(entry.path) + " must begin with \"/\"");
  }
  return entry;
}

util::Result<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Flags may sit anywhere among the entries. A repeated --output or --function keeps the last
    // value, while --hashed accumulates.
    if (arg == "--output" || arg == "--function" || arg == "--hashed") {
      if (i + 1 == argc) return error(std::string(arg) + " needs a value");
      std::string value = argv[++i];
      if (arg == "--output")
        options.output = std::move(value);
      else if (arg == "--function")
        options.function = std::move(value);
      else
        options.hashed.push_back(std::move(value));
      continue;
    }
    // Any other argument is an entry, so an unknown flag such as "--verbose" fails here for
    // lacking '='.
    auto entry = parse_entry(arg);
    if (!entry) return error(entry.error());
    options.entries.push_back(std::move(*entry));
  }
  if (options.output.empty()) return error("--output is required");
  // An absent --function leaves the name empty, which has no "::" and fails here too.
  if (!is_qualified_name(options.function)) {
    return error("--function must be a namespace-qualified C++ name such as ns::assets, got " +
                 in_quotes(options.function));
  }
  if (options.entries.empty()) return error("no files to embed");
  return options;
}

// Sorting puts equal paths next to each other; adjacent_find then reports the first duplicate in
// sorted order. The views point into options, which outlives them, and binary_search relies on
// this sort.
util::Status check_paths(const Options& options) {
  std::vector<std::string_view> paths;
  for (const Entry& entry : options.entries) paths.push_back(entry.path);
  std::ranges::sort(paths);
  if (auto twice = std::ranges::adjacent_find(paths); twice != paths.end()) {
    return error("path " + in_quotes(*twice) + " is given twice");
  }
  for (const std::string& hashed : options.hashed) {
    if (!std::ranges::binary_search(paths, hashed)) {
      return error("hashed path " + in_quotes(hashed) + " is not one of the embedded files");
    }
  }
  return util::ok_status();
}

// Matching is by case-sensitive suffix in table order, so "/app.min.js" is text/javascript but
// "/photo.JPG" has no type.
util::Result<std::string_view> mime_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},  {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},    {".mp3", "audio/mpeg"},
      {".mp4", "video/mp4"},
  };
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return error("no MIME type known for the extension of " + in_quotes(path));
}

util::Result<std::string> read_file(const std::string& file) {
  std::error_code failure;
  // A directory would open and read as empty.
  if (!std::filesystem::is_regular_file(file, failure)) {
    return error("cannot read " + in_quotes(file));
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return error("cannot read " + in_quotes(file));
  std::ostringstream body;
  body << in.rdbuf();
  // An empty regular file passes and gives an empty body.
  if (in.bad()) return error("cannot read " + in_quotes(file));
  return std::move(body).str();
}

util::Result<std::string> brotli_compress(std::string_view body) {
  // The buffer starts at the encoder's worst-case bound; size goes in as that capacity and comes
  // back as the bytes actually written, which resize then keeps.
  std::string compressed(BrotliEncoderMaxCompressedSize(body.size()), '\0');
  std::size_t size = compressed.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             body.size(), reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                             reinterpret_cast<std::uint8_t*>(compressed.data()))) {
    return error("Brotli compression failed");
  }
  compressed.resize(size);
  return compressed;
}

// The hash source in the policy's own notation: 'sha256-<Base64 of the digest>'.
std::string csp_script_hash(std::string_view body) {
  // A 32-byte digest encodes to 44 Base64 characters ending in one '='. The encoded length counts
  // the terminating NUL, which is where std::string(base64) stops.
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

// A C++ string literal, split into lines. Octal escapes always take three
// digits, so a digit after one can never extend it (hex escapes could).
std::string cpp_string_literal(std::string_view bytes) {
  // escape holds a backslash, three octal digits and a NUL; every byte fits three octal digits, up
  // to \377. '"' and '\\' would end the literal or start an escape, and '?' is escaped so no
  // trigraph can form. Every 64 input bytes the literal is closed and reopened, and adjacent
  // literals concatenate. For example "A\n1" becomes "A\0121".
  constexpr std::size_t kBytesPerLine = 64;
  std::string literal = "\"";
  char escape[5];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % kBytesPerLine == 0) literal += "\"\n    \"";
    auto byte = static_cast<unsigned char>(bytes[i]);
    bool plain = byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\' && byte != '?';
    if (plain) {
      literal += static_cast<char>(byte);
    } else {
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      literal += escape;
    }
  }
  return literal + "\"";
}

// Indices follow the sorted order of assets, so each body name matches its kFiles row.
std::string body_name(std::size_t index) { return "kBody" + std::to_string(index); }

// Declares the function in its namespace, then defines it.
std::string function_definition(std::string_view function) {
  // The name is already known to be qualified, so rfind finds the last "::". For
  // "ns::inner::assets", "namespace ns::inner" declares assets(), which a qualified definition
  // outside the namespace needs beforehand.
  std::size_t sep = function.rfind("::");
  return "namespace " + std::string(function.substr(0, sep)) + " {\nconst shell::EmbeddedAssets& " +
         std::string(function.substr(sep + 2)) + "();\n}\n\nconst shell::EmbeddedAssets& " +
         std::string(function) + "() { return kAssets; }\n";
}

// Bodies, then kFiles, then kScriptHashes, then kAssets: each constant refers to earlier ones.
// Everything sits in an anonymous namespace except the named function.
std::string generate_source(std::string_view function, const std::vector<Asset>& assets) {
  std::string out =
      "// Generated at build time by embed_assets; edits are overwritten.\n"
      "#include <array>\n\n#include \"shell/embedded_assets.hpp\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out += "constexpr unsigned char " + body_name(i) + "[] =\n    " +
           cpp_string_literal(assets[i].brotli_body) + ";\n\n";
  }
  out += "constexpr shell::EmbeddedFile kFiles[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    // The literal's terminating NUL is not part of the body.
    out += "    {" + cpp_string_literal(assets[i].path) + ", " + in_quotes(assets[i].mime_type) +
           ", {" + body_name(i) + ", sizeof " + body_name(i) + " - 1}},\n";
  }
  out += "};\n\n";
  std::string hashes;
  std::size_t hash_count = 0;
  for (const Asset& asset : assets) {
    if (!asset.script_hash) continue;
    // Hashes appear in sorted path order, and hash_count gives the array bound that must match
    // their number.
    hashes += "    " + cpp_string_literal(*asset.script_hash) + ",\n";
    ++hash_count;
  }
  // std::array, unlike a built-in array, may be empty.
  out += "constexpr std::array<std::string_view, " + std::to_string(hash_count) +
         "> kScriptHashes{{\n" + hashes + "}};\n\n" +
         "constexpr shell::EmbeddedAssets kAssets{kFiles, kScriptHashes};\n";
  return out + "\n}  // namespace\n\n" + function_definition(function);
}

// The MIME type is looked up first, so an unknown extension fails before the file is read. The
// hash is taken over the uncompressed body.
util::Result<Asset> load_asset(const Entry& entry, bool hashed) {
  auto mime_type = mime_type_for(entry.path);
  if (!mime_type) return error(mime_type.error());
  auto body = read_file(entry.file);
  if (!body) return error(body.error());
  auto compressed = brotli_compress(*body);
  if (!compressed) return error(compressed.error() + " for " + in_quotes(entry.file));
  Asset asset{entry.path, *mime_type, std::move(*compressed), std::nullopt};
  if (hashed) asset.script_hash = csp_script_hash(*body);
  return asset;
}

// Writes beside the target and renames, so a failed run never leaves a
// half-written source that the build would take as up to date.
util::Status write_file(const std::string& path, std::string_view text) {
  std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // flush yields the stream, which tests false after any failed write, including a file that
    // never opened. The block closes the file before the rename.
    if (!out.flush()) return error("cannot write " + in_quotes(partial));
  }
  std::error_code failure;
  std::filesystem::rename(partial, path, failure);
  if (failure) return error("cannot write " + in_quotes(path) + ": " + failure.message());
  return util::ok_status();
}

util::Status embed(const Options& options) {
  // Duplicate or unknown hashed paths are reported before any file is read or compressed.
  if (auto paths = check_paths(options); !paths) return paths;
  std::vector<Asset> assets;
  for (const Entry& entry : options.entries) {
    bool hashed = std::ranges::find(options.hashed, entry.path) != options.hashed.end();
    auto asset = load_asset(entry, hashed);
    if (!asset) return error(asset.error());
    assets.push_back(std::move(*asset));
  }
  // A fixed order keeps the output identical for the same inputs.
  std::ranges::sort(assets, {}, &Asset::path);
  return write_file(options.output, generate_source(options.function, assets));
}

}  // namespace

int main(int argc, char** argv) {
  // libsodium must be initialised before crypto_hash_sha256 is used; a negative result means it
  // could not be.
  if (sodium_init() < 0) {
    std::cerr << "embed_assets: cannot initialise libsodium\n";
    return 1;
  }
  auto options = parse_options(argc, argv);
  // A parse failure becomes a Status, so both kinds of failure print with the "embed_assets:"
  // prefix and exit with 1.
  util::Status status = options ? embed(*options) : util::Status(error(options.error()));
  if (!status) {
    std::cerr << "embed_assets: " << status.error() << '\n';
    return 1;
  }
  return 0;
}
