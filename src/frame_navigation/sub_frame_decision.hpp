#pragma once
// What a frame inside a window's page may load, judged by the URL's
// scheme alone: web pages of any host, data, blobs and empty documents stay;
// mail and telephone links go to the system instead; everything else (the
// shell's own files, files on disk, other schemes) is refused. Pure.

#include <string_view>

namespace ume {

enum class SubFrameDecision {
  Allow,
  Cancel,
  HandOver,  // give the URL, as the engine gave it, to the system; the frame stays
};

SubFrameDecision decide_sub_frame_navigation(std::string_view url);

}  // namespace ume
