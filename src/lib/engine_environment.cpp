/*
 * Writes the engine's DMA-BUF switch into the environment through setenv, without overwriting an
 * existing value.
 */
#include "lib/engine_environment.hpp"

#include <cstdlib>

namespace ume {

void default_engine_environment() { setenv(kDisableDmabufRenderer, "1", /*overwrite=*/0); }

}  // namespace ume
