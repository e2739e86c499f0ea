#pragma once
// Byte strings in GVariants, for the messages between the UI process and the
// web-process extension.

#include <glib.h>

#include <string>
#include <utility>

namespace shell::gtk {

// A JSON text as a byte string: the variant takes the text over rather than
// copying it.
inline GVariant* byte_string(std::string text) {
  auto* held = new std::string(std::move(text));
  return g_variant_new_from_data(
      G_VARIANT_TYPE_BYTESTRING, held->c_str(), held->size() + 1, TRUE,
      [](gpointer data) { delete static_cast<std::string*>(data); }, held);
}

// Every byte of an "ay", NUL included.
inline std::string bytes_of(GVariant* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  return size == 0 ? std::string() : std::string(data, size);
}

}  // namespace shell::gtk
