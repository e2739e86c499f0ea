// Installs an update archive into a bundle, printing each moment of the
// install as it comes; given N > 0, kills itself with SIGKILL at the N-th.
// Usage: crash_install_helper <bundle> <archive.tar.gz> <N>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/plugins/updater/bundle_install.hpp"

int main(int argc, char** argv) {
  namespace updater = shell::plugins::updater;
  if (argc != 4) {
    std::cerr << "usage: crash_install_helper <bundle> <archive.tar.gz> <N>\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<std::uint8_t> archive{std::istreambuf_iterator<char>(in), {}};
  int kill_at = std::stoi(argv[3]);
  auto location = updater::bundle_of_executable(std::filesystem::path(argv[1]) / "bin/ume");
  if (!location.ok()) {
    std::cerr << location.error() << "\n";
    return 1;
  }
  int moments = 0;
  auto status =
      updater::install_update_archive(*location, archive, {}, [&](std::string_view moment) {
        std::cout << moment << std::endl;
        if (++moments == kill_at) std::raise(SIGKILL);
      });
  if (!status.ok()) {
    std::cerr << status.error() << "\n";
    return 1;
  }
  return 0;
}
