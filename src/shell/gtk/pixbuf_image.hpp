#pragma once
// The shell's images as GDK pixbufs, and image files read into the shell's
// images. Main thread.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "shell/gtk/g_ref.hpp"
#include "shell/image.hpp"
#include "util/result.hpp"

namespace shell::gtk {

// A new pixbuf; none for an invalid image.
GRef<GdkPixbuf> pixbuf_of(const Image& image);

// Any format GDK reads (PNG, JPEG, SVG, ...). Fails with the path and the
// reason when the file is missing or is no image.
util::Result<Image> read_image_file(const std::string& path);

}  // namespace shell::gtk
