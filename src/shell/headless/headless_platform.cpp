#include "shell/headless/headless_platform.hpp"

#include <algorithm>

#include "shell/download_destination.hpp"

namespace shell::headless {

namespace {

util::Error no_window(const std::string& label) { return {"no window labelled \"" + label + "\""}; }

NavigationRequest main_frame_request(const std::string& webview, util::Url url) {
  NavigationRequest request;
  request.webview = webview;
  request.url = std::move(url);
  request.frame = FrameKind::Main;
  return request;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform() : main_thread_(std::this_thread::get_id()) {}

HeadlessPlatform::~HeadlessPlatform() {
  end_of_loop();
  if (when_destroyed_) when_destroyed_();
}

void HeadlessPlatform::set_delegate(PlatformDelegate* delegate) { delegate_ = delegate; }

std::string_view RequestBody::read(std::size_t size) {
  const std::string_view piece = std::string_view(text_).substr(read_, size);
  read_ += piece.size();
  return piece;
}

bool WorkQueue::push(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  work_.push_back(std::move(work));
  return true;
}

void WorkQueue::drain() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(mutex_);
      if (work_.empty()) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    next();
  }
}

std::size_t WorkQueue::size() const {
  std::lock_guard lock(mutex_);
  return work_.size();
}

void WorkQueue::close() {
  std::deque<std::function<void()>> dropped;  // let go of outside the lock
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(work_);
}

bool WorkQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool HeadlessPlatform::post_to_main(std::function<void()> task) {
  return posted_.push(std::move(task));
}

bool HeadlessPlatform::post_to_main_after(Clock::Duration delay, std::function<void()> task) {
  std::lock_guard lock(timers_mutex_);
  if (posted_.closed()) return false;
  timers_.emplace(clock_->now() + delay, std::move(task));
  return true;
}

std::optional<std::function<void()>> HeadlessPlatform::take_timer_due_by(Clock::TimePoint time) {
  std::lock_guard lock(timers_mutex_);
  if (timers_.empty() || timers_.begin()->first > time) return std::nullopt;
  auto due = timers_.extract(timers_.begin());
  clock_->advance_to(due.key());
  return std::move(due.mapped());
}

void HeadlessPlatform::advance_time(Clock::Duration by) {
  const Clock::TimePoint until = clock_->now() + by;
  while (const auto due = take_timer_due_by(until)) (*due)();
  clock_->advance_to(until);
}

void HeadlessPlatform::end_of_loop() {
  posted_.close();
  std::multimap<Clock::TimePoint, std::function<void()>> dropped;  // let go of outside the lock
  {
    std::lock_guard lock(timers_mutex_);
    dropped.swap(timers_);
  }
  clock_->interrupt();
}

bool HeadlessPlatform::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

int HeadlessPlatform::run_event_loop(std::function<void()> on_ready) {
  on_ready();
  run_pending();
  return exit_status_.value_or(0);
}

void HeadlessPlatform::exit_event_loop(int status) {
  if (!exit_status_) exit_status_ = status;
  end_of_loop();
}

util::Status HeadlessPlatform::relaunch() {
  ++relaunches_;
  exit_event_loop(0);
  return util::ok_status();
}

util::Status HeadlessPlatform::check(Operation operation) const {
  const auto failure = failures_.find(operation);
  if (failure == failures_.end()) return util::ok_status();
  return util::Error{failure->second};
}

void HeadlessPlatform::fail(Operation operation, std::string error) {
  failures_.insert_or_assign(operation, std::move(error));
}

WindowRecord* HeadlessPlatform::find(const std::string& label) {
  const auto found = windows_.find(label);
  return found == windows_.end() || found->second.closed ? nullptr : &found->second;
}

const WindowRecord* HeadlessPlatform::window(const std::string& label) const {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : &found->second;
}

std::vector<std::string> HeadlessPlatform::window_labels() const { return creation_order_; }

util::Status HeadlessPlatform::create_webview_window(const WebviewWindowSpec& spec) {
  if (const util::Status failed = check(Operation::CreateWindow); !failed) return failed;
  if (spec.related_webview && find(*spec.related_webview) == nullptr) {
    return util::Error{"no webview labelled \"" + *spec.related_webview + "\""};
  }
  WindowRecord record;
  record.spec = spec;
  record.visible = spec.config.visible;
  if (record.visible) record.dressings_when_first_shown = 0;
  const Position at = spec.config.position.value_or(Position{});
  record.frame = {at.x, at.y, spec.config.width, spec.config.height};
  if (spec.config.prevent_overflow) {
    const auto monitor = spec.config.parent ? window_monitor(*spec.config.parent) : monitor_;
    if (monitor) {
      record.frame.width = std::min(record.frame.width, monitor->work_area.width);
      record.frame.height = std::min(record.frame.height, monitor->work_area.height);
    }
  }
  // A window made for a page's request shows nothing until the engine loads that page.
  if (!spec.related_webview) record.url = spec.url;
  record.main_document = "document-" + std::to_string(next_document_++);
  windows_.insert_or_assign(spec.config.label, std::move(record));
  creation_order_.push_back(spec.config.label);
  return util::ok_status();
}

util::Status HeadlessPlatform::change(const std::string& label,
                                      const std::function<void(WindowRecord&)>& change,
                                      std::optional<Operation> operation) {
  if (operation) {
    if (const util::Status failed = check(*operation); !failed) return failed;
  }
  WindowRecord* record = find(label);
  if (record == nullptr) return no_window(label);
  change(*record);
  return util::ok_status();
}

util::Status HeadlessPlatform::show_window(const std::string& window) {
  return change(
      window,
      [](WindowRecord& r) {
        r.visible = true;
        r.minimized = false;
        ++r.presentations;
        if (!r.dressings_when_first_shown) r.dressings_when_first_shown = r.dressings;
      },
      Operation::ShowWindow);
}

util::Status HeadlessPlatform::close_window(const std::string& window) {
  const util::Status closed = change(window, [](WindowRecord& r) {
    r.closed = true;
    r.visible = false;
  });
  if (!closed) return closed;
  if (delegate_ != nullptr) {
    delegate_->on_window_event(window, WindowEvent(WindowEvent::Kind::Destroyed));
  }
  // As on the desktop, a modal window goes with its parent, after it.
  const std::vector<std::string> labels = creation_order_;  // hooks may open windows
  for (const std::string& label : labels) {
    const WindowRecord* child = find(label);
    if (child != nullptr && child->spec.config.modal && child->spec.config.parent == window) {
      (void)close_window(label);
    }
  }
  return closed;
}

util::Status HeadlessPlatform::minimize_window(const std::string& window) {
  return change(window, [](WindowRecord& r) { r.minimized = true; });
}

util::Status HeadlessPlatform::toggle_maximize_window(const std::string& window) {
  return change(window, [](WindowRecord& r) { r.maximized = !r.maximized; });
}

util::Status HeadlessPlatform::set_window_fullscreen(const std::string& window, bool fullscreen) {
  return change(window, [&](WindowRecord& r) { r.fullscreen = fullscreen; });
}

util::Status HeadlessPlatform::start_window_dragging(const std::string& window) {
  return change(window, [](WindowRecord& r) { ++r.drags; });
}

util::Status HeadlessPlatform::set_window_frame(const std::string& window, const Rect& frame) {
  WindowRecord* record = find(window);
  if (record == nullptr) return no_window(window);
  const bool resized = record->frame.width != frame.width || record->frame.height != frame.height;
  record->frame = frame;
  if (resized && delegate_ != nullptr) {
    WindowEvent resized(WindowEvent::Kind::Resized);
    resized.size = {frame.width, frame.height};
    delegate_->on_window_event(window, resized);
  }
  return util::ok_status();
}

util::Result<Rect> HeadlessPlatform::window_frame(const std::string& window) {
  WindowRecord* record = find(window);
  if (record == nullptr) return no_window(window);
  return record->frame;
}

std::optional<Monitor> HeadlessPlatform::window_monitor(const std::string& window) {
  if (find(window) == nullptr) return std::nullopt;
  const auto own = window_monitors_.find(window);
  return own == window_monitors_.end() ? monitor_ : own->second;
}

std::optional<Monitor> HeadlessPlatform::primary_monitor() { return monitor_; }

util::Status HeadlessPlatform::dress_window(const std::string& window) {
  return change(
      window, [](WindowRecord& r) { ++r.dressings; }, Operation::DressWindow);
}

util::Status HeadlessPlatform::eval_script(const std::string& webview, const std::string& script) {
  return change(
      webview, [&](WindowRecord& r) { r.evaluated.push_back(script); }, Operation::EvalScript);
}

util::Status HeadlessPlatform::deliver_event(const DocumentRef& document,
                                             std::uint64_t page_handler, const Event& event) {
  return change(document.webview, [&](WindowRecord& r) {
    r.deliveries.push_back({document.document, page_handler, event});
  });
}

util::Status HeadlessPlatform::navigate(const std::string& webview, const std::string& url) {
  if (const util::Status failed = check(Operation::Navigate); !failed) return failed;
  if (find(webview) == nullptr) return no_window(webview);
  load_page(webview, url);
  return util::ok_status();
}

util::Status HeadlessPlatform::reload(const std::string& webview) {
  return change(webview, [](WindowRecord& r) { ++r.reloads; });
}

void HeadlessPlatform::set_app_icon(const std::optional<Image>& icon) {
  app_icon_ = icon;
  ++app_icon_changes_;
}

util::Result<Image> HeadlessPlatform::read_image(const std::string& path) {
  const auto image = images_.find(path);
  if (image != images_.end()) return image->second;
  if (!files_.contains(path))
    return util::Error{"cannot read the image \"" + path + "\": no such file"};
  return util::Error{"cannot read the image \"" + path + "\": not an image"};
}

util::Status HeadlessPlatform::set_folder_icon(const std::string& folder,
                                               const std::optional<std::string>& image_file) {
  if (const util::Status allowed = check(Operation::SetFolderIcon); !allowed) return allowed;
  if (image_file) {
    folder_icons_.insert_or_assign(folder, *image_file);
  } else {
    folder_icons_.erase(folder);
  }
  return util::ok_status();
}

void HeadlessPlatform::add_file(const std::string& path, std::optional<Image> image) {
  files_.insert(path);
  if (image) images_.insert_or_assign(path, std::move(*image));
}

util::Status HeadlessPlatform::open_with_system(const std::string& url) {
  if (const util::Status failed = check(Operation::OpenWithSystem); !failed) return failed;
  opened_.push_back(url);
  return util::ok_status();
}

void HeadlessPlatform::run_pending() { posted_.drain(); }

NavigationVerdict HeadlessPlatform::request_navigation(const std::string& webview,
                                                       const std::string& url, FrameKind frame,
                                                       bool is_redirect, bool same_document) {
  auto parsed = util::parse_url(url);
  if (!parsed) return NavigationVerdict::Refuse;
  NavigationRequest request = main_frame_request(webview, std::move(*parsed));
  request.frame = frame;
  request.is_redirect = is_redirect;
  request.same_document = same_document;
  return delegate_->on_navigation(request);
}

bool HeadlessPlatform::load_page(const std::string& webview, const std::string& url,
                                 const std::vector<std::string>& redirects) {
  if (request_navigation(webview, url, FrameKind::Main) != NavigationVerdict::Allow) return false;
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
  if (WindowRecord* record = find(webview)) {
    record->url = landed;
    record->main_document = "document-" + std::to_string(next_document_++);
  }
  page_load(webview, landed, PageLoadEvent::Started);
  page_load(webview, landed, PageLoadEvent::Finished);
  return true;
}

bool HeadlessPlatform::fail_load(const std::string& webview, const std::string& url,
                                 const std::string& error) {
  if (request_navigation(webview, url, FrameKind::Main) != NavigationVerdict::Allow) return false;
  page_load(webview, url, PageLoadEvent::Failed, error);
  return true;
}

void HeadlessPlatform::page_load(const std::string& webview, const std::string& url,
                                 PageLoadEvent event, const std::string& error) {
  auto parsed = util::parse_url(url);
  if (!parsed) return;
  delegate_->on_page_load({webview, std::move(*parsed), event, error});
}

void HeadlessPlatform::window_event(const std::string& window, const WindowEvent& event) {
  delegate_->on_window_event(window, event);
}

void HeadlessPlatform::request_close(const std::string& window) {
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
  if (!urls.empty()) open_urls(urls);
  delegate_->on_reopen();
}

NewWindowVerdict HeadlessPlatform::request_new_window(const std::string& webview,
                                                      const std::string& url,
                                                      std::optional<WindowFeatures> features) {
  auto parsed = util::parse_url(url);
  if (!parsed) return NewWindowVerdict::refuse();
  NavigationRequest request = main_frame_request(webview, std::move(*parsed));
  request.user_gesture = true;
  request.type = features ? NavigationType::Other : NavigationType::Link;
  request.new_window = features.value_or(WindowFeatures{});
  const NewWindowVerdict verdict = delegate_->on_new_window(request);
  if (verdict.kind != NewWindowVerdict::Kind::Open) return verdict;
  // The engine takes only a window made for this opener's request.
  const WindowRecord* opened = find(verdict.window_label);
  if (opened == nullptr || opened->spec.related_webview != webview) {
    return NewWindowVerdict::refuse();
  }
  load_page(verdict.window_label, url);
  return verdict;
}

DownloadVerdict HeadlessPlatform::request_download(const std::string& webview,
                                                   const std::string& url,
                                                   const std::string& suggested_name) {
  auto parsed = util::parse_url(url);
  if (!parsed) return DownloadVerdict::refuse();
  const PathTaken taken = [this](const std::string& path) { return files_.contains(path); };
  DownloadRequest download{webview, std::move(*parsed),
                           proposed_destination(download_folder(), suggested_name, taken)};
  const DownloadVerdict verdict = delegate_->on_download(download);
  auto destination = destination_for(verdict, download.destination, taken);
  if (destination) files_.insert(*destination);
  downloads_.push_back({url, std::move(destination)});
  return verdict;
}

std::string HeadlessPlatform::page_invoke_key(const std::string& webview) const {
  const WindowRecord* record = window(webview);
  if (record == nullptr || record->spec.page_scripts.empty()) return {};
  const std::string& bridge = record->spec.page_scripts.front().source;
  constexpr std::string_view kMarker = "const KEY = ";
  const std::size_t at = bridge.find(kMarker);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kMarker.size();
  const auto key =
      nlohmann::json::parse(bridge.substr(start, bridge.find(';', start) - start), nullptr, false);
  return key.is_string() ? key.get<std::string>() : std::string();
}

void HeadlessPlatform::document_gone(const std::string& webview, const std::string& document) {
  delegate_->on_document_gone({webview, document});
}

int HeadlessPlatform::send_request(const std::string& webview, std::optional<std::string> command,
                                   std::shared_ptr<RequestBody> body,
                                   std::optional<std::string> origin,
                                   std::optional<std::optional<std::string>> key,
                                   std::optional<std::optional<std::string>> document) {
  const WindowRecord* record = window(webview);
  if (!document && record != nullptr) document = record->main_document;
  int id = 0;
  {
    std::lock_guard lock(replies_->mutex);
    id = replies_->next_request++;
  }
  IpcRequestHead head{webview, std::move(command),
                      key ? *key : std::optional<std::string>(page_invoke_key(webview)),
                      std::move(origin), document.value_or(std::nullopt)};
  std::unique_ptr<IpcBodySink> sink = delegate_->on_ipc_request(
      std::move(head), [replies = replies_, id](int status, std::string text) {
        {
          std::lock_guard lock(replies->mutex);
          replies->by_request.insert_or_assign(id, Reply{status, std::move(text)});
        }
        replies->came.notify_all();
      });
  if (sink) read_body_later(std::move(sink), std::move(body));
  return id;
}

int HeadlessPlatform::send_request(const std::string& webview, std::optional<std::string> command,
                                   const nlohmann::json& args, std::optional<std::string> origin,
                                   std::optional<std::optional<std::string>> key,
                                   std::optional<std::optional<std::string>> document) {
  return send_request(webview, std::move(command), std::make_shared<RequestBody>(args.dump()),
                      std::move(origin), std::move(key), std::move(document));
}

void HeadlessPlatform::read_body_later(std::shared_ptr<IpcBodySink> sink,
                                       std::shared_ptr<RequestBody> body) {
  // As much as a backend reads of a body at a time.
  constexpr std::size_t kPiece = 64 * 1024;
  post_to_main([this, sink = std::move(sink), body = std::move(body)]() mutable {
    const std::string_view piece = body->read(kPiece);
    if (piece.empty()) {
      sink->finish(std::nullopt);
    } else if (sink->append(piece)) {
      read_body_later(std::move(sink), std::move(body));
    }
  });
}

std::optional<Reply> HeadlessPlatform::reply(int request) const {
  return wait_for_reply(request, std::chrono::milliseconds::zero());
}

std::optional<Reply> HeadlessPlatform::wait_for_reply(int request,
                                                      std::chrono::milliseconds guard) const {
  std::unique_lock lock(replies_->mutex);
  replies_->came.wait_for(lock, guard, [&] { return replies_->by_request.contains(request); });
  const auto found = replies_->by_request.find(request);
  if (found == replies_->by_request.end()) return std::nullopt;
  return found->second;
}

std::optional<PlatformDelegate::Asset> HeadlessPlatform::asset(const std::string& path) {
  return delegate_->on_asset_request(path);
}

void ManualTaskPool::spawn(std::function<void()> task) { tasks_.push(std::move(task)); }

void ManualTaskPool::run_all() { tasks_.drain(); }

std::size_t ManualTaskPool::pending() const { return tasks_.size(); }

}  // namespace shell::headless
