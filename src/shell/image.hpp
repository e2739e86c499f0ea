#pragma once
// A picture in memory: straight (not premultiplied) RGBA pixels, row by row,
// so that an icon can be compiled in and handed to any backend.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace shell {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  bool is_valid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};

}  // namespace shell
