#pragma once
// An error number of the operating system as people read it.

#include <cstring>
#include <string>

namespace util {

inline std::string os_error_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace util
