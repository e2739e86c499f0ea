/*
 * Converts between the shell's packed 8-bit RGBA images and GDK pixbufs, in both directions.
 */
#include "shell/gtk/pixbuf_image.hpp"

#include <cstring>

namespace shell::gtk {

GRef<GdkPixbuf> pixbuf_of(const Image& image) {
  if (!image.is_valid()) return {};
  // The pixels are copied into the bytes and the pixbuf keeps its own reference, so dropping ours
  // here leaves them alive.
  GBytes* pixels = g_bytes_new(image.rgba.data(), image.rgba.size());
  // A row stride of exactly width * 4 matches the image's rows, which are packed with no padding
  // and carry alpha.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                                image.height, image.width * 4);
  g_bytes_unref(pixels);
  return GRef<GdkPixbuf>::adopt(pixbuf);
}

util::Result<Image> read_image_file(const std::string& path) {
  GErrorOwned error;
  const auto read = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(path.c_str(), error.out()));
  if (!read) return util::Error{"cannot read the image \"" + path + "\": " + message_of(error)};
  // Rows of exactly width * 4 bytes, with an alpha channel.
  const auto rgba = GRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(read.get(), FALSE, 0, 0, 0));
  Image image;
  image.width = gdk_pixbuf_get_width(rgba.get());
  image.height = gdk_pixbuf_get_height(rgba.get());
  // A pixbuf's stride may exceed width * 4, so each row is copied on its own to drop the padding:
  // width 3 gives 12 bytes a row even if the stride is 16.
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.resize(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + row * static_cast<std::size_t>(y),
                pixels + static_cast<std::ptrdiff_t>(stride) * y, row);
  }
  return image;
}

}  // namespace shell::gtk
