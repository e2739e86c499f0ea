/*
 * Checks that the embedded start-screen assets match the files on disk. Each listed path must be
 * readable through shell::read_embedded_file, with the listed MIME type and a body identical to
 * the file under UME_START_SCREEN_DIR. The asset set must hold exactly these files and a single
 * CSP script hash.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/embedded_assets.hpp"

namespace ume {
namespace {

// Reads the file in binary mode so bytes compare exactly; a missing file gives an empty string,
// which fails the body comparison instead of throwing.
std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(EmbeddedStartScreen, EveryFileRoundTripsWithItsKind) {
  const std::pair<const char*, const char*> files[] = {
      {"/index.html", "text/html"},
      {"/start-screen-words.js", "text/javascript"},
      {"/startup-sound.mp3", "audio/mpeg"},
      {"/startup-bg.jpg", "image/jpeg"},
      {"/startup-bg-onboarding.mp4", "video/mp4"},
      {"/startup-bg-sword.jpg", "image/jpeg"},
      {"/startup-bg-sword.mp4", "video/mp4"},
      {"/startup-bg-wildwest.jpg", "image/jpeg"},
      {"/startup-bg-wildwest.mp4", "video/mp4"},
      {"/startup-bg-village.jpg", "image/jpeg"},
      {"/startup-bg-village.mp4", "video/mp4"},
  };
  const shell::EmbeddedAssets& assets = embedded_assets();
  EXPECT_EQ(assets.files.size(), std::size(files));
  for (const auto& [path, mime_type] : files) {
    const auto file = shell::read_embedded_file(assets, path);
    ASSERT_TRUE(file) << path;
    EXPECT_EQ(file->mime_type, mime_type) << path;
    EXPECT_EQ(file->body, file_text(std::string(UME_START_SCREEN_DIR) + path)) << path;
  }
  ASSERT_EQ(assets.csp_script_hashes.size(), 1u);
  // 53 is 8 characters of "'sha256-", 44 base64 characters for a 32-byte digest, and the closing
  // quote.
  EXPECT_EQ(assets.csp_script_hashes[0].size(), 53u);
  EXPECT_TRUE(assets.csp_script_hashes[0].starts_with("'sha256-"));
}

}  // namespace
}  // namespace ume
