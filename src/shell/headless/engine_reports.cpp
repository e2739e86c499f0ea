// What a test makes the headless engine report: navigations, loads, window
// events, terminations, hand-overs, new windows and downloads.

#include "shell/download_destination.hpp"
#include "shell/headless/headless_platform.hpp"

namespace shell::headless {

namespace {

// Starts a main-frame request. Callers overwrite the fields that differ, such as the frame kind or
// the redirect flag.
NavigationRequest main_frame_request(const std::string& webview, util::Url url) {
  NavigationRequest request;
  request.webview = webview;
  request.url = std::move(url);
  request.frame = FrameKind::Main;
  return request;
}

}  // namespace

NavigationVerdict HeadlessPlatform::request_navigation(const std::string& webview,
                                                       const std::string& url, FrameKind frame,
                                                       bool is_redirect, bool same_document) {
  auto parsed = util::parse_url(url);
  // A URL that does not parse is refused without asking the delegate.
  if (!parsed) return NavigationVerdict::Refuse;
  NavigationRequest request = main_frame_request(webview, std::move(*parsed));
  request.frame = frame;
  request.is_redirect = is_redirect;
  request.same_document = same_document;
  return delegate_->on_navigation(request);
}

bool HeadlessPlatform::load_page(const std::string& webview, const std::string& url,
                                 const std::vector<std::string>& redirects) {
  // Any refusal, of the first navigation or of a redirect, stops the load before a response or
  // page event is reported.
  if (request_navigation(webview, url, FrameKind::Main) != NavigationVerdict::Allow) return false;
  // `landed` ends as the last redirect target, or as `url` when there are none: a, then b, then c
  // lands on c.
  std::string landed = url;
  for (const std::string& target : redirects) {
    if (request_navigation(webview, target, FrameKind::Main, true) != NavigationVerdict::Allow) {
      return false;
    }
    landed = target;
  }
  // The response of a page the engine can show; a refused or downloaded one
  // ends the load without a report, as the engine's does.
  const ResponseVerdict response =
      delegate_->on_response({webview, *util::parse_url(landed), "text/html", 200, true});
  if (response != ResponseVerdict::Allow) return false;
  // A closed or unknown webview gets no record update, yet its load events are still reported.
  if (WindowRecord* record = find(webview)) {
    record->url = landed;
    // Each load takes a new document name from the shared counter, so document-2 is followed by
    // document-3.
    record->main_document = "document-" + std::to_string(next_document_++);
  }
  page_load(webview, landed, PageLoadEvent::Started);
  page_load(webview, landed, PageLoadEvent::Finished);
  return true;
}

bool HeadlessPlatform::fail_load(const std::string& webview, const std::string& url,
                                 const std::string& error) {
  // Only the navigation is asked for. No response is reported before Failed.
  if (request_navigation(webview, url, FrameKind::Main) != NavigationVerdict::Allow) return false;
  page_load(webview, url, PageLoadEvent::Failed, error);
  return true;
}

void HeadlessPlatform::page_load(const std::string& webview, const std::string& url,
                                 PageLoadEvent event, const std::string& error) {
  auto parsed = util::parse_url(url);
  // An event whose URL does not parse is dropped without a report.
  if (!parsed) return;
  delegate_->on_page_load({webview, std::move(*parsed), event, error});
}

void HeadlessPlatform::window_event(const std::string& window, const WindowEvent& event) {
  delegate_->on_window_event(window, event);
}

void HeadlessPlatform::request_close(const std::string& window) {
  // Only an open window gets CloseRequested and is closed. Its Destroyed event comes from
  // close_window.
  if (find(window) == nullptr) return;
  delegate_->on_window_event(window, WindowEvent(WindowEvent::Kind::CloseRequested));
  (void)close_window(window);
}

void HeadlessPlatform::terminate_content_process(const std::string& webview,
                                                 TerminationReason reason,
                                                 std::optional<std::uint64_t> process) {
  delegate_->on_content_process_terminated({webview, reason, process});
}

void HeadlessPlatform::open_urls(const std::vector<std::string>& urls) {
  delegate_->on_open_urls(urls);
}

void HeadlessPlatform::second_launch(const std::vector<std::string>& urls) {
  // The URLs come before the reopen, and an empty list sends no open_urls call.
  if (!urls.empty()) open_urls(urls);
  delegate_->on_reopen();
}

NewWindowVerdict HeadlessPlatform::request_new_window(const std::string& webview,
                                                      const std::string& url,
                                                      std::optional<WindowFeatures> features) {
  auto parsed = util::parse_url(url);
  if (!parsed) return NewWindowVerdict::refuse();
  NavigationRequest request = main_frame_request(webview, std::move(*parsed));
  // Every new-window request counts as made with a gesture. A request with features is typed
  // Other, and one without is typed Link and gets default features.
  request.user_gesture = true;
  request.type = features ? NavigationType::Other : NavigationType::Link;
  request.new_window = features.value_or(WindowFeatures{});
  const NewWindowVerdict verdict = delegate_->on_new_window(request);
  // A verdict other than Open goes back just as the delegate gave it.
  if (verdict.kind != NewWindowVerdict::Kind::Open) return verdict;
  // The engine takes only a window made for this opener's request.
  const WindowRecord* opened = find(verdict.window_label);
  // An Open verdict becomes a refusal, and nothing loads, when its window is unknown or closed, or
  // was made for another opener or for none.
  if (opened == nullptr || opened->spec.related_webview != webview) {
    return NewWindowVerdict::refuse();
  }
  // Whether this load succeeds does not change the verdict returned.
  load_page(verdict.window_label, url);
  return verdict;
}

DownloadVerdict HeadlessPlatform::request_download(const std::string& webview,
                                                   const std::string& url,
                                                   const std::string& suggested_name) {
  auto parsed = util::parse_url(url);
  if (!parsed) return DownloadVerdict::refuse();
  // A path counts as taken when a test added it or when an earlier download went there.
  const PathTaken taken = [this](const std::string& path) { return files_.contains(path); };
  DownloadRequest download{webview, std::move(*parsed),
                           proposed_destination(download_folder(), suggested_name, taken)};
  const DownloadVerdict verdict = delegate_->on_download(download);
  // The delegate's verdict decides the final path. A nullopt destination is recorded as a
  // cancelled download.
  auto destination = destination_for(verdict, download.destination, taken);
  // Recording the path makes later downloads see it as taken.
  if (destination) files_.insert(*destination);
  downloads_.push_back({url, std::move(destination)});
  return verdict;
}

}  // namespace shell::headless
