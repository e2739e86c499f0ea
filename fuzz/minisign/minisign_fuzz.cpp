// Minisign keys and signatures as they arrive (Base64 text of their files),
// and verification with whatever parsed. Input: the key text, a line break,
// the signature text, a line break, then the signed message. A forged
// signature must never verify: no input here holds the secret key.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/finding.hpp"
#include "shell/plugins/updater/minisign.hpp"

namespace {

namespace updater = shell::plugins::updater;

// The first line of `text`, taken off it (the whole text when it has no line break).
std::string_view take_line(std::string_view& text) {
  const auto end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view key_text = take_line(rest);
  const std::string_view signature_text = take_line(rest);
  const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(rest.data()),
                                              rest.size());
  const auto key = updater::parse_public_key(key_text);
  const auto signature = updater::parse_signature(signature_text);
  if (key) (void)updater::key_id_text(key->key_id);
  if (!key || !signature) return 0;
  if (updater::verify(*key, *signature, message)) {
    ume::fuzz::report_finding("a signature verified without its secret key");
  }
  return 0;
}
