/*
 * Tests parse_signature, verify and key_id_text. MinisignSigner writes a public key file and signs
 * bytes in the prehashed or legacy form. The tests Base64-encode whole files, because verify takes
 * the Base64 text of the key file and of the signature file. GoodSignature signs kArchive in each
 * form with LF or CRLF line ends and expects a pass. Refusal starts from a good prehashed
 * signature and key, lets one spoil function break a single thing, and checks how the error
 * starts.
 */
#include "shell/plugins/updater/minisign.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "minisign_signer.hpp"

namespace {

using shell::plugins::updater::SignatureForm;
using shell::plugins::updater::verify;
using test_fixtures::base64;
using test_fixtures::bytes_of;
using test_fixtures::MinisignSigner;
using test_fixtures::unbase64;
using Form = MinisignSigner::Form;

using namespace std::string_literals;

// Bytes, not text: the NUL must reach the signature.
const std::string kArchive = "pretend this is ume.app packed in a .tar.gz\n\0 with a NUL"s;

// Splits at each newline. Bytes after the last newline are dropped, and a CR stays at the end of
// its line. Example: "a\nb\n" gives {a, b}, but "a\nb" gives only {a}.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(file.substr(start, end - start));
  }
  return lines;
}

// Ends every line, the last one included, with newline, so file_of(lines_of(f)) gives back f for a
// file that ends in a newline. Passing "\r\n" turns the file into a CRLF file.
std::string file_of(const std::vector<std::string>& lines, std::string_view newline = "\n") {
  std::string file;
  for (const std::string& line : lines) file += line + std::string(newline);
  return file;
}

// Replaces the first bytes of a Base64 line's content.
std::string rewrite_start(const std::string& line, std::string_view start) {
  // The line must be valid Base64, and the result is re-encoded, so the line stays valid Base64
  // and only its decoded bytes change. The refusal table uses this on the two leading bytes, which
  // carry the algorithm.
  std::string bytes = unbase64(line);
  bytes.replace(0, start.size(), start);
  return base64(bytes);
}

struct GoodCase {
  const char* name;
  Form form;
  std::string_view newline;
  // The form parse_signature should report, kept apart from the signer's own Form enum.
  SignatureForm parsed_form;
};

class GoodSignature : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodSignature, Verifies) {
  const MinisignSigner signer;
  const GoodCase& c = GetParam();
  // The same newline is used for the key and the signature, so the CRLF cases also show that the
  // key parser accepts CRLF.
  const std::string key = base64(file_of(lines_of(signer.public_key_file()), c.newline));
  const std::string signature =
      base64(file_of(lines_of(signer.sign(bytes_of(kArchive), c.form)), c.newline));

  auto parsed = shell::plugins::updater::parse_signature(signature);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->form, c.parsed_form);
  // The expected comment has no trailing CR. In the CRLF cases, lines_of keeps that CR, so
  // parse_signature must strip it before returning the trusted comment.
  EXPECT_EQ(parsed->trusted_comment, "timestamp:0\tfile:update.tar.gz");
  const util::Status status = verify(key, signature, bytes_of(kArchive));
  EXPECT_TRUE(status.ok()) << status.error();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, GoodSignature,
    testing::Values(GoodCase{"prehashed", Form::Prehashed, "\n", SignatureForm::Prehashed},
                    GoodCase{"legacy", Form::Legacy, "\n", SignatureForm::Legacy},
                    GoodCase{"prehashed_crlf", Form::Prehashed, "\r\n", SignatureForm::Prehashed},
                    GoodCase{"legacy_crlf", Form::Legacy, "\r\n", SignatureForm::Legacy}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoodSignature, VerifiesAnEmptyBody) {
  const MinisignSigner signer;
  // An empty body still gets a signature, and that signature verifies.
  const std::string signature = signer.sign({}, Form::Prehashed);
  EXPECT_TRUE(verify(base64(signer.public_key_file()), base64(signature), {}).ok());
}

// What a refusal case verifies: the key's and the signature's Base64 texts
// and the body. Each case starts from a good prehashed signature of kArchive.
struct Inputs {
  std::string key;
  std::string signature;
  std::string body;
};

// spoil receives the signer so a case can re-sign, for example in the legacy form, under the key
// whose public file is already in Inputs. error is matched as a prefix.
struct RefusalCase {
  const char* name;
  std::function<void(Inputs&, const MinisignSigner&)> spoil;
  std::string error;
};

// The id every refusal case signs under. other_key_id signs under the reversed bytes to get a
// different id.
const MinisignSigner::KeyId kKeyId = {1, 2, 3, 4, 5, 6, 7, 8};

// Applies `change` to the signature file's lines.
void change_signature_lines(Inputs& in,
                            const std::function<void(std::vector<std::string>&)>& change) {
  // Decodes the Base64 file, splits it, and re-encodes it with plain newlines. The changed file
  // therefore stays valid outer Base64, and only the fault inside it is seen.
  std::vector<std::string> lines = lines_of(unbase64(in.signature));
  change(lines);
  in.signature = base64(file_of(lines));
}

void change_key_lines(Inputs& in, const std::function<void(std::vector<std::string>&)>& change) {
  std::vector<std::string> lines = lines_of(unbase64(in.key));
  change(lines);
  in.key = base64(file_of(lines));
}

const std::vector<RefusalCase> kRefusals = {
    {"wrong_key",
     [](Inputs& in, const MinisignSigner&) {
       // A second signer with the same key id: the id check passes, so only the signature itself
       // can fail.
       in.key = base64(MinisignSigner(kKeyId).public_key_file());
     },
     "Signature does not match the update archive"},
    {"wrong_key_legacy",
     [](Inputs& in, const MinisignSigner& signer) {
       // Same as wrong_key, but against a legacy signature, so the legacy verification path is
       // covered too.
       in.signature = base64(signer.sign(bytes_of(in.body), Form::Legacy));
       in.key = base64(MinisignSigner(kKeyId).public_key_file());
     },
     "Signature does not match the update archive"},
    {"other_key_id",
     [](Inputs& in, const MinisignSigner&) {
       const MinisignSigner other({8, 7, 6, 5, 4, 3, 2, 1});
       // key_id_text reads the 8 id bytes as a little-endian number. {8,7,…,1} becomes
       // 102030405060708, and kKeyId {1,…,8} becomes 807060504030201; these are the two numbers in
       // the message.
       in.signature = base64(other.sign(bytes_of(in.body), Form::Prehashed));
     },
     "Signature was made with key 102030405060708, not with the public key 807060504030201"},
    {"changed_body", [](Inputs& in, const MinisignSigner&) { in.body.back() ^= 1; },
     "Signature does not match the update archive"},
    {"changed_body_legacy",
     [](Inputs& in, const MinisignSigner& signer) {
       // Re-signs in the legacy form first, so the appended byte must be caught by the legacy
       // check.
       in.signature = base64(signer.sign(bytes_of(in.body), Form::Legacy));
       in.body += "!";
     },
     "Signature does not match the update archive"},
    {"legacy_signature_read_as_prehashed",
     [](Inputs& in, const MinisignSigner& signer) {
       in.signature = base64(signer.sign(bytes_of(in.body), Form::Legacy));
       // Only the two leading tag bytes change. The signature then reads as prehashed and is
       // checked against a hash of the body, which it was not made over, so it must fail.
       change_signature_lines(in, [](auto& l) { l[1] = rewrite_start(l[1], "ED"); });
     },
     "Signature does not match the update archive"},
    {"changed_trusted_comment",
     [](Inputs& in, const MinisignSigner&) {
       // The global signature covers the trusted comment, so a changed comment fails even though
       // the body and the main signature still match.
       change_signature_lines(in, [](auto& l) { l[2] = "trusted comment: timestamp:1"; });
     },
     "Trusted comment does not match its global signature"},
    {"key_not_base64", [](Inputs& in, const MinisignSigner&) { in.key = "not*base64"; },
     "Public key is not valid Base64"},
    {"key_empty", [](Inputs& in, const MinisignSigner&) { in.key.clear(); },
     "Public key is not valid Base64"},
    {"signature_not_base64",
     [](Inputs& in, const MinisignSigner&) { in.signature.insert(10, "*"); },
     "Signature is not valid Base64"},
    {"signature_line_not_base64",
     [](Inputs& in, const MinisignSigner&) {
       // Puts a non-Base64 character into the signature line while the outer file stays valid
       // Base64.
       change_signature_lines(in, [](auto& l) { l[1][5] = '%'; });
     },
     "Signature line is not valid Base64"},
    {"key_line_not_base64",
     [](Inputs& in, const MinisignSigner&) { change_key_lines(in, [](auto& l) { l[1] += "?"; }); },
     "Public key line is not valid Base64"},
    {"global_signature_line_not_base64",
     [](Inputs& in, const MinisignSigner&) {
       change_signature_lines(in, [](auto& l) { l[3] = "%%%%"; });
     },
     "Global signature line is not valid Base64"},
    {"signature_without_global_line",
     [](Inputs& in, const MinisignSigner&) {
       // Removing the last line leaves three lines, one short of the four a signature file needs.
       change_signature_lines(in, [](auto& l) { l.pop_back(); });
     },
     "Signature needs an untrusted comment, a signature, a trusted comment and a global "
     "signature line"},
    {"signature_without_trusted_prefix",
     [](Inputs& in, const MinisignSigner&) {
       // The error is matched only by its start. This case and the next therefore accept the same
       // four-line message that signature_without_global_line expects.
       change_signature_lines(in, [](auto& l) { l[2] = "timestamp:0"; });
     },
     "Signature needs an untrusted comment"},
    {"signature_without_untrusted_prefix",
     [](Inputs& in, const MinisignSigner&) {
       change_signature_lines(in, [](auto& l) { l[0] = "comment: x"; });
     },
     "Signature needs an untrusted comment"},
    {"key_without_key_line",
     [](Inputs& in, const MinisignSigner&) { change_key_lines(in, [](auto& l) { l.pop_back(); }); },
     "Public key needs an untrusted comment line and a key line"},
    {"truncated_signature_line",
     [](Inputs& in, const MinisignSigner&) {
       // Re-encodes the line one byte short, so the decoded length is wrong while the Base64
       // itself is valid.
       change_signature_lines(in, [](auto& l) { l[1] = base64(unbase64(l[1]).substr(0, 73)); });
     },
     "Signature line has 73 bytes instead of 74"},
    {"truncated_key_line",
     [](Inputs& in, const MinisignSigner&) {
       change_key_lines(in, [](auto& l) { l[1] = base64(unbase64(l[1]).substr(0, 41)); });
     },
     "Public key line has 41 bytes instead of 42"},
    {"truncated_global_signature_line",
     [](Inputs& in, const MinisignSigner&) {
       change_signature_lines(in, [](auto& l) { l[3] = base64(unbase64(l[3]).substr(0, 63)); });
     },
     "Global signature line has 63 bytes instead of 64"},
    {"unknown_signature_algorithm",
     [](Inputs& in, const MinisignSigner&) {
       change_signature_lines(in, [](auto& l) { l[1] = rewrite_start(l[1], "Ex"); });
     },
     "Signature algorithm is unknown"},
    {"unknown_key_algorithm",
     [](Inputs& in, const MinisignSigner&) {
       // ED is accepted at the start of a signature line, as the prehashed good cases show, but
       // refused at the start of a key line.
       change_key_lines(in, [](auto& l) { l[1] = rewrite_start(l[1], "ED"); });
     },
     "Public key algorithm is unknown"},
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesTheFault) {
  // Each run builds fresh inputs: a key file and a prehashed signature from a kKeyId signer, with
  // kArchive as the body. spoil then changes them.
  const MinisignSigner signer(kKeyId);
  Inputs in{base64(signer.public_key_file()),
            base64(signer.sign(bytes_of(kArchive), Form::Prehashed)), kArchive};
  GetParam().spoil(in, signer);
  const util::Status status = verify(in.key, in.signature, bytes_of(in.body));
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().starts_with(GetParam().error)) << status.error();
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// key_id_text takes the 8 bytes least significant first and prints them in upper-case hex without
// leading zeros. The first case reverses the bytes. The second shows the zero nibble of a 0x08 top
// byte dropped. An all-zero id still prints a single 0.
TEST(KeyIdText, IsTheLittleEndianNumberInHexWithoutLeadingZeros) {
  using shell::plugins::updater::key_id_text;
  EXPECT_EQ(key_id_text({0xC6, 0x0D, 0x61, 0x5C, 0x40, 0xCB, 0xC9, 0x48}), "48C9CB405C610DC6");
  EXPECT_EQ(key_id_text({0xC6, 0x0D, 0x61, 0x5C, 0x40, 0xCB, 0xC9, 0x08}), "8C9CB405C610DC6");
  EXPECT_EQ(key_id_text({0x01, 0, 0, 0, 0, 0, 0, 0}), "1");
  EXPECT_EQ(key_id_text({0, 0, 0, 0, 0, 0, 0, 0}), "0");
}

}  // namespace
