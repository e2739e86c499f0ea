/*
 * Parses minisign public-key and signature files and checks an archive against them with
 * libsodium. Each parser decodes the outer Base64 into the file text, splits it into lines, checks
 * the comment prefixes and decodes the Base64 lines into fixed-size fields. verify compares key
 * ids, then checks the Ed25519 signature over the archive (or over its BLAKE2b hash in the
 * prehashed form), and last the global signature over signature and trusted comment.
 */
#include "shell/plugins/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace shell::plugins::updater {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kLegacyAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";

// Joins subject and problem and capitalises the first letter: error("public key", "is not valid
// Base64") gives "Public key is not valid Base64".
util::Error error(std::string_view what, std::string_view problem) {
  std::string text = std::string(what) + " " + std::string(problem);
  text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  return util::Error{std::move(text)};
}

util::Result<std::string> decode_base64(std::string_view text, std::string_view what) {
  // Each four Base64 characters give at most three bytes, so 8 characters need at most 6; the
  // three extra bytes are spare room. An empty text is refused here rather than decoded.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (text.empty() || sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()),
                                        bytes.size(), text.data(), text.size(), nullptr, &length,
                                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return error(what, "is not valid Base64");
  }
  bytes.resize(length);
  return bytes;
}

// A key or signature line: Base64 of exactly `size` bytes.
util::Result<std::string> decode_line(std::string_view line, std::string_view what,
                                      std::size_t size) {
  // A Base64 error passes through unchanged; only a decoded line of the wrong length gets the size
  // message, such as "Signature line has 70 bytes instead of 74".
  auto bytes = decode_base64(line, what);
  if (bytes && bytes->size() != size) {
    return error(
        what, "has " + std::to_string(bytes->size()) + " bytes instead of " + std::to_string(size));
  }
  return bytes;
}

// Copies the first N bytes and moves the view past them; the caller must have checked that N
// remain, which decode_line's exact sizes do.
template <std::size_t N>
std::array<std::uint8_t, N> take(std::string_view& bytes) {
  std::array<std::uint8_t, N> field;
  std::copy_n(bytes.begin(), N, field.begin());
  bytes.remove_prefix(N);
  return field;
}

// A file's lines without their "\n" or "\r\n"; the newline after the last
// line is optional.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a newline find gives npos, so end is the rest of the text. Each newline ends a line:
    // "a\n\nb" gives "a", "", "b", and "a\n\n" gives "a" and "", so a trailing blank line counts
    // toward has_layout's count.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

bool has_layout(const std::vector<std::string_view>& lines, std::size_t count) {
  return lines.size() == count && lines.front().starts_with(kUntrustedPrefix);
}

bool signature_matches(const PublicKey& public_key, const Signature& signature,
                       std::span<const std::uint8_t> message) {
  if (signature.form == SignatureForm::Legacy) {
    return crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                       public_key.key.data()) == 0;
  }
  // The prehashed form signs the unkeyed 64-byte BLAKE2b hash of the message, so the Ed25519 check
  // runs on the hash.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash;
  crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
  return crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                     public_key.key.data()) == 0;
}

bool global_signature_matches(const PublicKey& public_key, const Signature& signature) {
  // The global signature covers the 64 signature bytes followed by the trusted comment without its
  // prefix; the tag and key id are outside it.
  std::string signed_text(signature.signature.begin(), signature.signature.end());
  signed_text += signature.trusted_comment;
  return crypto_sign_verify_detached(signature.global_signature.data(),
                                     reinterpret_cast<const unsigned char*>(signed_text.data()),
                                     signed_text.size(), public_key.key.data()) == 0;
}

}  // namespace

util::Result<PublicKey> parse_public_key(std::string_view base64_text) {
  // sodium_init returns 0, or 1 when already done, so calling it on each parse is harmless; only a
  // negative value is failure.
  if (sodium_init() < 0) return util::Error{"The signature library failed to start"};
  auto file = decode_base64(base64_text, "public key");
  if (!file) return util::Error{file.error()};
  const std::vector<std::string_view> lines = split_lines(*file);
  if (!has_layout(lines, 2)) {
    return util::Error{"Public key needs an untrusted comment line and a key line"};
  }
  // Two tag bytes, an 8-byte key id and a 32-byte key: 42 bytes, which the two take calls use up
  // exactly.
  auto key_line = decode_line(lines[1], "public key line", 2 + 8 + 32);
  if (!key_line) return util::Error{key_line.error()};
  std::string_view bytes = *key_line;
  if (!bytes.starts_with(kLegacyAlgorithm)) return util::Error{"Public key algorithm is unknown"};
  bytes.remove_prefix(2);
  PublicKey key;
  key.key_id = take<8>(bytes);
  key.key = take<32>(bytes);
  return key;
}

util::Result<Signature> parse_signature(std::string_view base64_text) {
  if (sodium_init() < 0) return util::Error{"The signature library failed to start"};
  auto file = decode_base64(base64_text, "signature");
  if (!file) return util::Error{file.error()};
  const std::vector<std::string_view> lines = split_lines(*file);
  // The first and third lines must carry their comment prefixes; the second and fourth are the
  // Base64 lines decoded below.
  if (!has_layout(lines, 4) || !lines[2].starts_with(kTrustedPrefix)) {
    return util::Error{
        "Signature needs an untrusted comment, a signature, a trusted comment and a global "
        "signature line"};
  }
  // Two tag bytes, the 8-byte key id and the 64-byte signature make 74; the global line is the
  // bare 64-byte signature.
  auto signature_line = decode_line(lines[1], "signature line", 2 + 8 + 64);
  if (!signature_line) return util::Error{signature_line.error()};
  auto global_line = decode_line(lines[3], "global signature line", 64);
  if (!global_line) return util::Error{global_line.error()};

  std::string_view bytes = *signature_line;
  Signature signature;
  if (bytes.starts_with(kPrehashedAlgorithm)) {
    signature.form = SignatureForm::Prehashed;
  } else if (bytes.starts_with(kLegacyAlgorithm)) {
    signature.form = SignatureForm::Legacy;
  } else {
    return util::Error{"Signature algorithm is unknown"};
  }
  bytes.remove_prefix(2);
  signature.key_id = take<8>(bytes);
  signature.signature = take<64>(bytes);
  // lines views the decoded text in file, which ends with this function; the assignment copies the
  // comment. A "\r" before its newline was already stripped, so it is not part of what the global
  // signature covers.
  signature.trusted_comment = lines[2].substr(kTrustedPrefix.size());
  std::string_view global = *global_line;
  signature.global_signature = take<64>(global);
  return signature;
}

util::Status verify(const PublicKey& public_key, const Signature& signature,
                    std::span<const std::uint8_t> message) {
  // Comparing key ids first lets a signature from another key fail with both ids named rather than
  // as a bare mismatch.
  if (signature.key_id != public_key.key_id) {
    return util::Error{"Signature was made with key " + key_id_text(signature.key_id) +
                       ", not with the public key " + key_id_text(public_key.key_id)};
  }
  if (!signature_matches(public_key, signature, message)) {
    return util::Error{"Signature does not match the update archive"};
  }
  if (!global_signature_matches(public_key, signature)) {
    return util::Error{"Trusted comment does not match its global signature"};
  }
  return util::ok_status();
}

util::Status verify(std::string_view public_key_base64, std::string_view signature_base64,
                    std::span<const std::uint8_t> message) {
  auto public_key = parse_public_key(public_key_base64);
  if (!public_key) return util::Error{public_key.error()};
  auto signature = parse_signature(signature_base64);
  if (!signature) return util::Error{signature.error()};
  return verify(*public_key, *signature, message);
}

std::string key_id_text(const KeyId& key_id) {
  std::uint64_t number = 0;
  // Reads from the last byte to the first, so the first byte lands lowest: bytes 01 02 and then
  // six zeros give 0x0201, printed "201".
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) number = (number << 8) | *byte;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%" PRIX64, number);
  return digits;
}

}  // namespace shell::plugins::updater
