/*
 * Checks the embedded asset table generated from the fixture files. read_embedded_file finds a
 * path by exact match, decompresses its Brotli body and returns it with its MIME type. The tests
 * compare each body against the fixture read from disk and check the CSP script hashes. They also
 * feed hand-made bodies to show that anything other than one complete Brotli stream yields no
 * file.
 */
#include "shell/embedded_assets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Generated at build time from the files in embedded-assets/.
namespace shell_test {
const shell::EmbeddedAssets& fixture_assets();
}

namespace shell {
namespace {

// Reads in binary mode so every byte of the PNG fixture compares unaltered. EXPECT_TRUE is used
// because ASSERT_TRUE cannot appear in a function that returns a value.
std::string fixture_file(const std::string& name) {
  std::ifstream in(UME_TEST_DATA_DIR "/embedded-assets/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::ostringstream body;
  body << in.rdbuf();
  return body.str();
}

struct FixtureCase {
  std::string_view path;
  std::string file;
  std::string_view mime_type;
};

TEST(EmbeddedAssets, EveryFileReadsBackByteForByteWithItsMimeType) {
  const FixtureCase cases[] = {
      {"/index.html", "index.html", "text/html"},
      {"/words.js", "words.js", "text/javascript"},
      {"/all-byte-values.png", "all-byte-values.png", "image/png"},
      {"/empty.css", "empty.css", "text/css"},
  };
  const EmbeddedAssets& assets = shell_test::fixture_assets();
  // The table must hold exactly these four files, so a fixture added to the folder also needs a
  // case here.
  EXPECT_EQ(assets.files.size(), std::size(cases));
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<DecodedFile> file = read_embedded_file(assets, c.path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->mime_type, c.mime_type);
    EXPECT_EQ(file->body, fixture_file(c.file));
  }
}

TEST(EmbeddedAssets, BinaryFixtureHoldsEveryByteValue) {
  // Guards the round-trip test above: it must see every byte value, NUL included.
  std::optional<DecodedFile> file =
      read_embedded_file(shell_test::fixture_assets(), "/all-byte-values.png");
  ASSERT_TRUE(file.has_value());
  // The body is 512 bytes, and its first 256 bytes must run 0 through 255 in order: body[0] is NUL
  // and body[255] is 0xFF.
  ASSERT_EQ(file->body.size(), 512u);
  for (int value = 0; value < 256; ++value) {
    EXPECT_EQ(static_cast<unsigned char>(file->body[value]), value);
  }
}

TEST(EmbeddedAssets, OnlyAnExactPathFindsAFile) {
  // Lookup does not fold case, collapse slashes or strip a query, and "/" or an empty path does
  // not fall back to "/index.html".
  for (std::string_view path : {"", "/", "index.html", "/INDEX.HTML", "/index.htm", "/index.html/",
                                "//index.html", "/index.html?x", "/missing.js"}) {
    EXPECT_FALSE(read_embedded_file(shell_test::fixture_assets(), path).has_value()) << path;
  }
}

TEST(EmbeddedAssets, ScriptHashesAreTheSha256HashSourcesOfTheHashedFiles) {
  // Computed independently: openssl dgst -sha256 -binary <file> | base64
  EXPECT_THAT(shell_test::fixture_assets().csp_script_hashes,
              testing::ElementsAre("'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='",
                                   "'sha256-oiKEom36Vm+ZP2Tl3ZtgfRnhoRBSyqZKY4Mdh06SzOc='"));
  // 53 characters are "'sha256-" (8), the 44 base64 characters of a 32-byte digest, and the
  // closing quote (1).
  for (std::string_view hash : shell_test::fixture_assets().csp_script_hashes) {
    EXPECT_EQ(hash.size(), 53u);
  }
}

// Returns a fixture's stored compressed bytes, so a test can feed them back through read_body
// unchanged or altered.
std::vector<unsigned char> stored_body(std::string_view path) {
  for (const EmbeddedFile& file : shell_test::fixture_assets().files) {
    if (file.path == path) return {file.brotli_body.begin(), file.brotli_body.end()};
  }
  ADD_FAILURE() << "no fixture " << path;
  // ADD_FAILURE is used because this helper returns a value, and the empty body it returns then
  // fails the read as well.
  return {};
}

std::optional<DecodedFile> read_body(const std::vector<unsigned char>& body) {
  // A single-entry table with no script hashes, under "/words.js", so only the body decides the
  // outcome.
  const EmbeddedFile files[] = {{"/words.js", "text/javascript", body}};
  return read_embedded_file(EmbeddedAssets{files, {}}, "/words.js");
}

TEST(EmbeddedAssets, BodyThatIsNotOneWholeBrotliStreamReadsAsNothing) {
  // The untouched stored body reads back, so each failure below comes only from its change.
  std::optional<DecodedFile> intact = read_body(stored_body("/words.js"));
  ASSERT_TRUE(intact.has_value());
  EXPECT_EQ(intact->body, fixture_file("words.js"));

  std::vector<unsigned char> truncated = stored_body("/words.js");
  truncated.resize(truncated.size() / 2);
  std::vector<unsigned char> trailing_byte = stored_body("/words.js");
  trailing_byte.push_back(0);
  // An empty body, noise, plain text, half a stream and a whole stream followed by one extra byte
  // each yield nothing: the decoder must end exactly at the body's last byte.
  const std::vector<unsigned char> bodies[] = {
      {},
      {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
      {'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't'},
      truncated,
      trailing_byte,
  };
  for (const std::vector<unsigned char>& body : bodies) {
    EXPECT_FALSE(read_body(body).has_value()) << "body of " << body.size() << " bytes";
  }
}

}  // namespace
}  // namespace shell
