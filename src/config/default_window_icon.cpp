#include "config/default_window_icon.hpp"

#include <array>

namespace ume {

namespace {

constexpr std::uint32_t kSide = 32;

// A filled disc in the product colour on a transparent ground.
constexpr std::array<std::uint8_t, kSide * kSide * 4> make_icon_pixels() {
  std::array<std::uint8_t, kSide * kSide * 4> pixels{};
  constexpr int kCentre2 = kSide - 1;  // twice the centre, to stay in integers
  constexpr int kRadius2 = kSide - 2;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const int dx = 2 * static_cast<int>(x) - kCentre2;
      const int dy = 2 * static_cast<int>(y) - kCentre2;
      if (dx * dx + dy * dy > kRadius2 * kRadius2) continue;
      const std::size_t at = (y * kSide + x) * 4;
      pixels[at] = 0x2b;
      pixels[at + 1] = 0x6c;
      pixels[at + 2] = 0xf0;
      pixels[at + 3] = 0xff;
    }
  }
  return pixels;
}

constexpr auto kPixels = make_icon_pixels();
static_assert(kPixels.size() == 4096);

}  // namespace

RgbaImage default_window_icon() { return {kSide, kSide, kPixels}; }

}  // namespace ume
