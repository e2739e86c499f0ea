#pragma once
// The shell's images as GDK pixbufs, and image files read into the shell's
// images. Main thread.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "shell/image.hpp"
#include "util/result.hpp"

namespace shell::gtk {

// A new pixbuf (the caller owns the reference); nullptr for an invalid image.
GdkPixbuf* pixbuf_of(const Image& image);

// Any format GDK reads (PNG, JPEG, SVG, ...). Fails with the path and the
// reason when the file is missing or is no image.
util::Result<Image> read_image_file(const std::string& path);

}  // namespace shell::gtk
