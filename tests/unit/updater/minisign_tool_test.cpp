// Interoperation with Debian's minisign tool, in both signature forms: what
// the tool signs verifies here, and what the test signer signs verifies
// with the tool.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "minisign_signer.hpp"
#include "shell/plugins/updater/minisign.hpp"

namespace {

namespace fs = std::filesystem;
using shell::plugins::updater::SignatureForm;
using test_fixtures::base64;
using test_fixtures::bytes_of;
using test_fixtures::MinisignSigner;

const std::string kToolArchive = "archive bytes from the tool test\n";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the tool with `arguments` (quoted already), its input closed; its exit status.
int minisign(const std::string& arguments) {
  const int status = std::system(("minisign " + arguments + " </dev/null >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class MinisignTool : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v minisign >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "the minisign tool is not installed";
    }
    std::string pattern = testing::TempDir() + "minisign-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    write_file(folder_ / "update.tar.gz", kToolArchive);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  fs::path folder_;
};

TEST_F(MinisignTool, SignaturesOfTheToolVerifyInBothForms) {
  const fs::path key = folder_ / "tool.key";
  const fs::path pub = folder_ / "tool.pub";
  ASSERT_EQ(minisign("-G -W -p " + quoted(pub) + " -s " + quoted(key)), 0);
  const std::string public_key = base64(read_file(pub));

  // Debian 12's minisign prehashes by default; -l asks for the legacy form.
  const struct {
    const char* flags;
    SignatureForm form;
  } forms[] = {{"", SignatureForm::Prehashed}, {"-l", SignatureForm::Legacy}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.flags);
    const fs::path sig = folder_ / "update.minisig";
    ASSERT_EQ(
        minisign("-S " + std::string(f.flags) + " -s " + quoted(key) + " -m " +
                 quoted(folder_ / "update.tar.gz") + " -x " + quoted(sig) + " -t 'version 1.2.3'"),
        0);
    const std::string signature = base64(read_file(sig));

    auto parsed = shell::plugins::updater::parse_signature(signature);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->form, f.form);
    EXPECT_EQ(parsed->trusted_comment, "version 1.2.3");
    const util::Status good =
        shell::plugins::updater::verify(public_key, signature, bytes_of(kToolArchive));
    EXPECT_TRUE(good.ok()) << good.error();
    EXPECT_FALSE(
        shell::plugins::updater::verify(public_key, signature, bytes_of(kToolArchive + "x")).ok());
  }

  // The key file's comment names the key id as the updater writes it.
  auto parsed_key = shell::plugins::updater::parse_public_key(public_key);
  ASSERT_TRUE(parsed_key.ok()) << parsed_key.error();
  EXPECT_NE(read_file(pub).find("minisign public key " +
                                shell::plugins::updater::key_id_text(parsed_key->key_id)),
            std::string::npos);
}

TEST_F(MinisignTool, VerifiesWhatTheTestSignerSigns) {
  const MinisignSigner signer;
  const fs::path archive = folder_ / "update.tar.gz";
  const fs::path sig = folder_ / "update.minisig";
  const std::string verify =
      "-V -q -P " + signer.public_key_line() + " -m " + quoted(archive) + " -x " + quoted(sig);

  write_file(sig, signer.sign(bytes_of(kToolArchive), MinisignSigner::Form::Prehashed));
  EXPECT_EQ(minisign(verify + " -H"), 0);  // -H: only the prehashed form passes

  write_file(sig, signer.sign(bytes_of(kToolArchive), MinisignSigner::Form::Legacy));
  EXPECT_EQ(minisign(verify), 0);
  EXPECT_NE(minisign(verify + " -H"), 0);  // so it really is the legacy form

  write_file(archive, kToolArchive + "x");
  EXPECT_NE(minisign(verify), 0);
}

}  // namespace
