#pragma once
// The window icon used until the application sets one: 32 x 32 RGBA pixels,
// static data referenced in place.

#include <cstdint>
#include <span>

namespace ume {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> pixels;  // width * height * 4 bytes
};

RgbaImage default_window_icon();

}  // namespace ume
