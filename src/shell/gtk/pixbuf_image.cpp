#include "shell/gtk/pixbuf_image.hpp"

#include <cstring>

namespace shell::gtk {

GdkPixbuf* pixbuf_of(const Image& image) {
  if (!image.is_valid()) return nullptr;
  GBytes* pixels = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                                image.height, image.width * 4);
  g_bytes_unref(pixels);
  return pixbuf;
}

util::Result<Image> read_image_file(const std::string& path) {
  GError* error = nullptr;
  GdkPixbuf* read = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (read == nullptr) {
    util::Error failed{"cannot read the image \"" + path + "\": " + error->message};
    g_error_free(error);
    return failed;
  }
  // Rows of exactly width * 4 bytes, with an alpha channel.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(read, FALSE, 0, 0, 0);
  g_object_unref(read);
  Image image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.resize(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + row * static_cast<std::size_t>(y),
                pixels + static_cast<std::ptrdiff_t>(stride) * y, row);
  }
  g_object_unref(rgba);
  return image;
}

}  // namespace shell::gtk
