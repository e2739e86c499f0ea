#pragma once
// What the engine reads from the environment when it starts, set beforehand.

namespace ume {

// WebKitGTK's DMA-BUF renderer shows blank windows on some graphics drivers
// and on machines that render without a GPU; with it off, content shows on
// all of them.
inline constexpr const char* kDisableDmabufRenderer = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Sets kDisableDmabufRenderer to "1" unless the user has set it (to anything,
// the empty text too). Call it before any thread starts: it writes the
// process's environment.
void default_engine_environment();

}  // namespace ume
