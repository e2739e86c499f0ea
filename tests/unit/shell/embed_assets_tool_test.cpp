/*
 * Runs the embed_assets build tool as a child process with bad command lines. Each run must exit
 * with status 1, print an "embed_assets: " message naming the problem, and leave no output file.
 * The tool path and fixture folder come from compile-time macros. Every case shares one output
 * path, which is removed before each run so a file from an earlier run cannot hide a write.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = UME_TEST_DATA_DIR "/embedded-assets";

struct ToolRun {
  int exit_status;
  std::string messages;
};

// Runs the build tool, capturing what it prints.
ToolRun run_embed_assets(const std::vector<std::string>& args) {
  // Each argument is wrapped in single quotes so the shell passes it as one word, which holds only
  // for arguments that contain no single quote.
  std::string command = UME_EMBED_ASSETS_TOOL;
  for (const std::string& arg : args) command += " '" + arg + "'";
  // Standard error is joined to standard output so the tool's messages reach the pipe.
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // -1 marks a tool that could not be started, apart from the tool's own exit codes.
  if (pipe == nullptr) return {-1, "cannot start the tool"};
  std::string messages;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) messages.append(buffer, n);
  int status = pclose(pipe);
  // A tool ended by a signal also gives -1, since only a normal exit carries an exit status.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, messages};
}

struct BadInput {
  const char* name;
  std::vector<std::string> args;  // after --output
  std::string message;
};

TEST(EmbedAssetsTool, RejectsBadInputWithAClearMessageAndWritesNothing) {
  const std::string words = "/words.js=" + kFixtures + "/words.js";
  const BadInput cases[] = {
      {"unknown extension",
       {"--function", "ns::f", "/notes.txt=" + kFixtures + "/words.js"},
       "no MIME type known for the extension of \"/notes.txt\""},
      {"missing file",
       {"--function", "ns::f", "/a.html=" + kFixtures + "/no-such-file.html"},
       "cannot read \"" + kFixtures + "/no-such-file.html\""},
      {"directory as file",
       {"--function", "ns::f", "/a.html=" + kFixtures},
       "cannot read \"" + kFixtures + "\""},
      {"path without leading slash",
       {"--function", "ns::f", "words.js=" + kFixtures + "/words.js"},
       "path \"words.js\" must begin with \"/\""},
      {"entry without file", {"--function", "ns::f", "/words.js="}, "expected <path>=<file>"},
      {"path given twice",
       {"--function", "ns::f", words, words},
       "path \"/words.js\" is given twice"},
      {"hashed path not embedded",
       {"--function", "ns::f", "--hashed", "/other.js", words},
       "hashed path \"/other.js\" is not one of the embedded files"},
      {"unqualified function", {"--function", "assets", words}, "--function must be"},
      {"malformed function", {"--function", "ns::2nd", words}, "--function must be"},
      {"no function", {words}, "--function must be"},
      {"no files", {"--function", "ns::f"}, "no files to embed"},
      {"option without value", {words, "--function"}, "--function needs a value"},
  };
  const std::string output = testing::TempDir() + "/embed_assets_tool_test.cpp";
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output);
    // --output always comes first, so each case fails for its own reason rather than a missing
    // output.
    std::vector<std::string> args = {"--output", output};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun run = run_embed_assets(args);
    EXPECT_EQ(run.exit_status, 1);
    // The expected message is searched for anywhere in the captured output.
    EXPECT_NE(run.messages.find("embed_assets: " + c.message), std::string::npos) << run.messages;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST(EmbedAssetsTool, RequiresAnOutput) {
  // Without --output the tool refuses, even though every other argument is valid.
  ToolRun run = run_embed_assets({"--function", "ns::f", "/words.js=" + kFixtures + "/words.js"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.messages.find("embed_assets: --output is required"), std::string::npos)
      << run.messages;
}

}  // namespace
