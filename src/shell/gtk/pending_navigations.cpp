#include "shell/gtk/pending_navigations.hpp"

#include <algorithm>

#include "shell/gtk/extension/request_frame.hpp"

namespace shell::gtk {

namespace {

std::string_view without_fragment(std::string_view url) { return url.substr(0, url.find('#')); }

}  // namespace

bool decided_as_request_leaves(std::string_view url, std::string_view main_frame_url) {
  if (!is_network_url(url)) return false;
  const bool same_document = url.find('#') != std::string_view::npos &&
                             without_fragment(url) == without_fragment(main_frame_url);
  return !same_document;
}

void PendingNavigations::add(std::string url, Pending pending) {
  if (pending_.size() == kLimit) pending_.pop_front();
  pending_.emplace_back(std::move(url), std::move(pending));
}

std::optional<PendingNavigations::Pending> PendingNavigations::take(std::string_view url) {
  const auto found = std::find_if(pending_.begin(), pending_.end(),
                                  [&](const auto& entry) { return entry.first == url; });
  if (found == pending_.end()) return std::nullopt;
  Pending pending = std::move(found->second);
  pending_.erase(found);
  return pending;
}

}  // namespace shell::gtk
