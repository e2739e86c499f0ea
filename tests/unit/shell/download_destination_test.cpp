/*
 * Checks how a download's destination path is chosen. free_destination numbers a taken path,
 * proposed_destination joins a suggested name to a folder, and destination_for applies an allow,
 * save-to or refuse verdict. Each takes a PathTaken callback to ask whether a path exists, so
 * these tests fake the disk with a set.
 */
#include "shell/download_destination.hpp"

#include <gtest/gtest.h>

#include <set>

namespace shell {
namespace {

// The set is moved into the lambda, so the returned PathTaken owns its own copy.
PathTaken among(std::set<std::string> files) {
  return [files = std::move(files)](const std::string& path) { return files.contains(path); };
}

TEST(DownloadDestination, NumbersATakenNameBeforeItsExtension) {
  const PathTaken taken =
      among({"/d/report.pdf", "/d/report (1).pdf", "/d/notes", "/d/a.tar.gz", "/d/.profile"});
  EXPECT_EQ(free_destination("/d/free.pdf", taken), "/d/free.pdf");
  // Numbering counts up from (1) until the callback reports a free path. "report (1).pdf" is also
  // taken, so the answer is "report (2).pdf".
  EXPECT_EQ(free_destination("/d/report.pdf", taken), "/d/report (2).pdf");
  EXPECT_EQ(free_destination("/d/notes", taken), "/d/notes (1)");
  // The number goes before only the last extension, and a name starting with a dot, like
  // ".profile", is treated as having no extension.
  EXPECT_EQ(free_destination("/d/a.tar.gz", taken), "/d/a.tar (1).gz");
  EXPECT_EQ(free_destination("/d/.profile", taken), "/d/.profile (1)");
}

TEST(DownloadDestination, ProposesTheSuggestedNameInTheFolder) {
  const PathTaken taken = among({"/d/download"});
  EXPECT_EQ(proposed_destination("/d", "f.bin", taken), "/d/f.bin");
  // Only the last component of the suggested name is kept, so "../../etc/passwd" lands in the
  // folder as "passwd".
  EXPECT_EQ(proposed_destination("/d", "../../etc/passwd", taken), "/d/passwd");
  for (const char* unusable : {"", ".", "..", "dir/"}) {
    // Names with no usable last component fall back to "download". That name is taken here, so
    // they become "download (1)".
    EXPECT_EQ(proposed_destination("/d", unusable, taken), "/d/download (1)") << unusable;
  }
}

TEST(DownloadDestination, FollowsTheVerdict) {
  const PathTaken taken = among({"/d/f.bin", "/elsewhere/mine.bin"});
  EXPECT_EQ(destination_for(DownloadVerdict::allow(), "/d/g.bin", taken),
            std::optional<std::string>("/d/g.bin"));
  // A save_to path is numbered like any other when it is taken.
  EXPECT_EQ(destination_for(DownloadVerdict::save_to("/elsewhere/mine.bin"), "/d/g.bin", taken),
            std::optional<std::string>("/elsewhere/mine (1).bin"));
  EXPECT_EQ(destination_for(DownloadVerdict::refuse(), "/d/g.bin", taken), std::nullopt);
}

}  // namespace
}  // namespace shell
