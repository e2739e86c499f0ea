#pragma once
// Minisign signatures of update archives. Keys and signatures arrive as the
// Base64 text of their minisign files (the settings' "pubkey", a manifest's
// "signature"); both the prehashed ("ED") and the legacy ("Ed") form verify.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace shell::plugins::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id;
  std::array<std::uint8_t, 32> key;  // Ed25519
};

enum class SignatureForm {
  Legacy,     // "Ed": the Ed25519 signature covers the message itself
  Prehashed,  // "ED": it covers the message's BLAKE2b-512 hash
};

struct Signature {
  SignatureForm form;
  KeyId key_id;
  std::array<std::uint8_t, 64> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature;  // over signature || trusted_comment
};

// `base64_text`: Base64 of the two-line public-key file.
util::Result<PublicKey> parse_public_key(std::string_view base64_text);

// `base64_text`: Base64 of the four-line signature file.
util::Result<Signature> parse_signature(std::string_view base64_text);

// Reads `message` in place; a large archive is hashed without a copy.
util::Status verify(const PublicKey& public_key, const Signature& signature,
                    std::span<const std::uint8_t> message);

// Parses both texts, then verifies: the updater's one call per download.
util::Status verify(std::string_view public_key_base64, std::string_view signature_base64,
                    std::span<const std::uint8_t> message);

// Upper-case hex of the key id read as a little-endian number, without
// leading zeros, as the public-key file's comment names it.
std::string key_id_text(const KeyId& key_id);

}  // namespace shell::plugins::updater
