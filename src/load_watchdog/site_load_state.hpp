#pragma once
// How far the product site has come in the main window, shared by the
// navigation hooks, the load watchdogs and the update thread. Managed state of
// the application; each member is read and written by single atomic operations.

#include <atomic>
#include <cstdint>

namespace ume {

struct SiteLoadState {
  // One step for each allowed main-window navigation and each finished
  // product-site load there; a watchdog acts only while it is unchanged.
  std::atomic<std::uint64_t> navigation_generation{0};
  // Watchdogs that acted since the last finished product-site load.
  std::atomic<std::uint32_t> slow_load_attempts{0};
  // Set at the first finished product-site load in the main window, never reset.
  std::atomic<bool> site_loaded{false};
};

}  // namespace ume
