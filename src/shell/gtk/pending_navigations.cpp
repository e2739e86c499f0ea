/*
 * Decides at which moment a navigation's hook is asked, and keeps the navigations waiting for that
 * moment in a first-in, first-out list of at most kLimit entries, found by the engine's spelling
 * of their address.
 */
#include "shell/gtk/pending_navigations.hpp"

#include <algorithm>

#include "shell/gtk/extension/request_frame.hpp"
#include "shell/shell_config.hpp"

namespace shell::gtk {

namespace {

// With no '#', find gives npos and the whole address is kept.
std::string_view without_fragment(std::string_view url) { return url.substr(0, url.find('#')); }

// Documents the engine makes without the network, answering with a response
// decision that says which frame they are for.
bool is_engine_made(std::string_view url) {
  return has_scheme(url, "data") || has_scheme(url, "blob") || has_scheme(url, kAssetScheme);
}

}  // namespace

DecisionPoint decision_point(std::string_view url, std::string_view main_frame_url) {
  const bool same_document = url.find('#') != std::string_view::npos &&
                             without_fragment(url) == without_fragment(main_frame_url);
  if (same_document) return {DecisionMoment::Now, true};
  if (is_network_url(url)) return {DecisionMoment::RequestLeaves, false};
  if (is_engine_made(url)) return {DecisionMoment::Response, false};
  return {DecisionMoment::Now, false};
}

void PendingNavigations::add(std::string url, Pending pending) {
  // When full, the oldest entry is dropped first, so the list never grows past kLimit.
  if (pending_.size() == kLimit) pending_.pop_front();
  pending_.emplace_back(std::move(url), std::move(pending));
}

bool PendingNavigations::holds(std::string_view url) const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [&](const auto& entry) { return entry.first == url; });
}

std::optional<PendingNavigations::Pending> PendingNavigations::take(std::string_view url) {
  // One address may be held more than once; searching from the front takes the oldest, so takes
  // follow adds in order.
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [&](const auto& entry) { return entry.first == url; });
  if (found == pending_.end()) return std::nullopt;
  Pending pending = std::move(found->second);
  pending_.erase(found);
  return pending;
}

}  // namespace shell::gtk
