#pragma once
// A JSON text as a GVariant byte string, for the messages between the UI
// process and the web-process extension: the variant takes the text over
// rather than copying it.

#include <glib.h>

#include <string>
#include <utility>

namespace shell::gtk {

inline GVariant* byte_string(std::string text) {
  auto* held = new std::string(std::move(text));
  return g_variant_new_from_data(
      G_VARIANT_TYPE_BYTESTRING, held->c_str(), held->size() + 1, TRUE,
      [](gpointer data) { delete static_cast<std::string*>(data); }, held);
}

}  // namespace shell::gtk
