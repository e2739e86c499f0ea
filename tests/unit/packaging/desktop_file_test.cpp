// The desktop file as the system reads it (GLib's GDesktopAppInfo, what the
// desktop asks for the handler of ume: links), for a bundle whose path holds
// every character the Exec= key must quote.

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_file_paths.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordVariable = "UME_TEST_LAUNCH_RECORD";

// Stands in for ume: writes the name it was started by and its arguments, one a line.
void write_recording_program(const fs::path& program) {
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n"
                         << "printf '%s\\n' \"$0\" \"$@\" > \"$" << kRecordVariable << ".tmp\"\n"
                         << "mv \"$" << kRecordVariable << ".tmp\" \"$" << kRecordVariable
                         << "\"\n";
  fs::permissions(program, fs::perms::owner_all);
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool wait_for_file(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(DesktopFile, NamesTheBundlesExecutableWhateverItsPathHolds) {
  const fs::path program = ume_test::kAwkwardExecutable;
  write_recording_program(program);
  const fs::path record =
      fs::temp_directory_path() / ("ume-desktop-launch-" + std::to_string(::getpid()));
  fs::remove(record);
  ASSERT_EQ(::setenv(kRecordVariable, record.c_str(), 1), 0);

  // NULL when the first word of Exec= names no program.
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(ume_test::kAwkwardDesktopFile);
  ASSERT_NE(info, nullptr) << "no handler read from " << ume_test::kAwkwardDesktopFile;
  const char* const* types = g_app_info_get_supported_types(G_APP_INFO(info));
  ASSERT_NE(types, nullptr);
  EXPECT_STREQ(types[0], "x-scheme-handler/ume");

  const char* link = "ume://open/a b?c=%20&d=$HOME";
  GList* uris = g_list_append(nullptr, const_cast<char*>(link));
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &error);
  g_list_free(uris);
  g_object_unref(info);
  ASSERT_TRUE(launched) << (error != nullptr ? error->message : "");

  ASSERT_TRUE(wait_for_file(record)) << "the program was not started";
  EXPECT_EQ(lines_of(record), (std::vector<std::string>{program.string(), link}));
  fs::remove(record);
}

}  // namespace
