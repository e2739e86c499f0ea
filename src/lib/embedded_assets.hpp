#pragma once
// The start screen's files, compressed into the executable at build time.

#include "shell/embedded_assets.hpp"

namespace ume {

const shell::EmbeddedAssets& embedded_assets();

}  // namespace ume
