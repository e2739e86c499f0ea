/*
 * Keeps the headless backend's state: window records keyed by label with their creation order, a
 * table of operations made to fail, fake files and images, a work queue, and a timer multimap on a
 * virtual clock. Platform calls either update an open window's record through change, which first
 * checks the failure table, or notify the delegate. Posted work runs only when run_pending drains
 * the queue, and timers run only through advance_time. end_of_loop closes the queue, drops the
 * timers and interrupts the clock. Exit, relaunch and destruction all go through it.
 */
#include "shell/headless/headless_platform.hpp"

#include <algorithm>

namespace shell::headless {

namespace {

util::Error no_window(const std::string& label) { return {"no window labelled \"" + label + "\""}; }

}  // namespace

// The thread that constructs the platform is the one is_main_thread accepts.
HeadlessPlatform::HeadlessPlatform() : main_thread_(std::this_thread::get_id()) {}

HeadlessPlatform::~HeadlessPlatform() {
  // The loop ends before the hook runs, so the hook sees a closed queue and no timers.
  end_of_loop();
  if (when_destroyed_) when_destroyed_();
}

void HeadlessPlatform::set_delegate(PlatformDelegate* delegate) { delegate_ = delegate; }

bool HeadlessPlatform::post_to_main(std::function<void()> task) {
  return posted_.push(std::move(task));
}

bool HeadlessPlatform::post_to_main_after(Clock::Duration delay, std::function<void()> task) {
  // The lock orders this against end_of_loop. A timer added before the swap is dropped by it, and
  // one added after the close is refused, so no timer outlives the loop.
  std::lock_guard lock(timers_mutex_);
  if (posted_.closed()) return false;
  // The due time is the virtual now plus the delay. A zero delay is due at the next advance_time,
  // even one by zero.
  timers_.emplace(clock_->now() + delay, std::move(task));
  return true;
}

std::optional<std::function<void()>> HeadlessPlatform::take_timer_due_by(Clock::TimePoint time) {
  std::lock_guard lock(timers_mutex_);
  // A timer due exactly at `time` counts as due.
  if (timers_.empty() || timers_.begin()->first > time) return std::nullopt;
  // The earliest entry is removed under the lock. Its task runs in advance_time after the lock is
  // released, so the task may post further timers.
  auto due = timers_.extract(timers_.begin());
  // The clock moves to the timer's own time first, so the task sees a now equal to its due time.
  clock_->advance_to(due.key());
  return std::move(due.mapped());
}

void HeadlessPlatform::advance_time(Clock::Duration by) {
  const Clock::TimePoint until = clock_->now() + by;
  while (const auto due = take_timer_due_by(until)) (*due)();
  // The clock ends at `until` even when no timer came due.
  clock_->advance_to(until);
}

void HeadlessPlatform::end_of_loop() {
  posted_.close();
  std::multimap<Clock::TimePoint, std::function<void()>> dropped;  // let go of outside the lock
  {
    std::lock_guard lock(timers_mutex_);
    // Destroying the swapped-out tasks after the lock is released keeps a task's destruction from
    // deadlocking on timers_mutex_ if it posts again.
    dropped.swap(timers_);
  }
  clock_->interrupt();
}

bool HeadlessPlatform::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

int HeadlessPlatform::run_event_loop(std::function<void()> on_ready) {
  // on_ready runs first, then posted work until the queue is empty. The loop returns without
  // waiting for more.
  on_ready();
  run_pending();
  return exit_status_.value_or(0);
}

void HeadlessPlatform::exit_event_loop(int status) {
  // Only the first status sticks: an exit with 2 followed by an exit with 5 reports 2.
  if (!exit_status_) exit_status_ = status;
  end_of_loop();
}

util::Status HeadlessPlatform::relaunch() {
  // A relaunch is counted and ends the loop with status 0, unless an earlier exit already set a
  // status.
  ++relaunches_;
  exit_event_loop(0);
  return util::ok_status();
}

util::Status HeadlessPlatform::check(Operation operation) const {
  const auto failure = failures_.find(operation);
  // A failure set by fail applies to every later call of that operation, and nothing here clears
  // it.
  if (failure == failures_.end()) return util::ok_status();
  return util::Error{failure->second};
}

void HeadlessPlatform::fail(Operation operation, std::string error) {
  // A second fail for the same operation replaces its error.
  failures_.insert_or_assign(operation, std::move(error));
}

WindowRecord* HeadlessPlatform::find(const std::string& label) {
  const auto found = windows_.find(label);
  // Closed windows stay in the map but are hidden from find, so operations on them report no
  // window. window() below still returns them for tests to read.
  return found == windows_.end() || found->second.closed ? nullptr : &found->second;
}

const WindowRecord* HeadlessPlatform::window(const std::string& label) const {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : &found->second;
}

std::vector<std::string> HeadlessPlatform::window_labels() const { return creation_order_; }

util::Status HeadlessPlatform::create_webview_window(const WebviewWindowSpec& spec) {
  // The failure check comes before any validation, so a creation made to fail records nothing.
  if (const util::Status failed = check(Operation::CreateWindow); !failed) return failed;
  if (spec.related_webview && find(*spec.related_webview) == nullptr) {
    return util::Error{"no webview labelled \"" + *spec.related_webview + "\""};
  }
  WindowRecord record;
  record.spec = spec;
  record.visible = spec.config.visible;
  // A window visible at creation counts as first shown with zero dressings, so show_window never
  // overwrites that.
  if (record.visible) record.dressings_when_first_shown = 0;
  const Position at = spec.config.position.value_or(Position{});
  record.frame = {at.x, at.y, spec.config.width, spec.config.height};
  if (spec.config.prevent_overflow) {
    // The size is capped by the parent's monitor work area, or by the primary monitor when there
    // is no parent. An unknown parent or an absent monitor leaves the size as asked. A 2000x900
    // window on a 1920x1040 work area becomes 1920x900.
    const auto monitor = spec.config.parent ? window_monitor(*spec.config.parent) : monitor_;
    if (monitor) {
      record.frame.width = std::min(record.frame.width, monitor->work_area.width);
      record.frame.height = std::min(record.frame.height, monitor->work_area.height);
    }
  }
  // A window made for a page's request shows nothing until the engine loads that page.
  if (!spec.related_webview) record.url = spec.url;
  // Every new window, a related one too, takes a fresh document name from the counter that loads
  // also use.
  record.main_document = "document-" + std::to_string(next_document_++);
  // A reused label replaces its old record but is appended to creation_order_ again, so it then
  // appears twice in window_labels.
  windows_.insert_or_assign(spec.config.label, std::move(record));
  creation_order_.push_back(spec.config.label);
  return util::ok_status();
}

util::Status HeadlessPlatform::change(const std::string& label,
                                      const std::function<void(WindowRecord&)>& change,
                                      std::optional<Operation> operation) {
  if (operation) {
    // A failing operation is reported before the window is looked up, even for an unknown label.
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
        // Only the first show records the dressing count. Later shows leave it.
        if (!r.dressings_when_first_shown) r.dressings_when_first_shown = r.dressings;
      },
      Operation::ShowWindow);
}

util::Status HeadlessPlatform::close_window(const std::string& window) {
  // Closing has no failure operation. A closed or unknown window returns the no-window error and
  // sends no event.
  const util::Status closed = change(window, [](WindowRecord& r) {
    r.closed = true;
    r.visible = false;
  });
  if (!closed) return closed;
  // Destroyed goes out before the modal children close, so the parent's event comes before theirs.
  if (delegate_ != nullptr) {
    delegate_->on_window_event(window, WindowEvent(WindowEvent::Kind::Destroyed));
  }
  // As on the desktop, a modal window goes with its parent, after it.
  const std::vector<std::string> labels = creation_order_;  // hooks may open windows
  for (const std::string& label : labels) {
    const WindowRecord* child = find(label);
    // Each child closes through this same function, so a modal child's own modal children close
    // after it.
    if (child != nullptr && child->spec.config.modal && child->spec.config.parent == window) {
      (void)close_window(label);
    }
  }
  return closed;
}

util::Status HeadlessPlatform::minimize_window(const std::string& window) {
  // Minimizing, maximizing, fullscreen and dragging have no failure operation and only change the
  // record.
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
  // Only a size change reports Resized, with the new size. A move alone updates the frame without
  // an event.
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
  // A monitor set for this window by set_window_monitor wins, even a nullopt one. Otherwise the
  // window reports the primary monitor.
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
    // The document name is recorded as given. It is not checked against the window's current main
    // document.
    r.deliveries.push_back({document.document, page_handler, event});
  });
}

util::Status HeadlessPlatform::navigate(const std::string& webview, const std::string& url) {
  if (const util::Status failed = check(Operation::Navigate); !failed) return failed;
  if (find(webview) == nullptr) return no_window(webview);
  // The load goes through load_page, so the delegate may refuse it. navigate still returns ok
  // then.
  load_page(webview, url);
  return util::ok_status();
}

util::Status HeadlessPlatform::reload(const std::string& webview) {
  // A reload is only counted and reports no navigation or load events.
  return change(webview, [](WindowRecord& r) { ++r.reloads; });
}

void HeadlessPlatform::set_app_icon(const std::optional<Image>& icon) {
  app_icon_ = icon;
  // Every call is counted, even one that sets the same icon or none.
  ++app_icon_changes_;
}

util::Result<Image> HeadlessPlatform::read_image(const std::string& path) {
  const auto image = images_.find(path);
  // An added image wins. A known file without one is not an image, and any other path is no such
  // file.
  if (image != images_.end()) return image->second;
  if (!files_.contains(path))
    return util::Error{"cannot read the image \"" + path + "\": no such file"};
  return util::Error{"cannot read the image \"" + path + "\": not an image"};
}

util::Status HeadlessPlatform::set_folder_icon(const std::string& folder,
                                               const std::optional<std::string>& image_file) {
  if (const util::Status allowed = check(Operation::SetFolderIcon); !allowed) return allowed;
  if (image_file) {
    // nullopt removes the folder's icon. Removing one that was never set is no error.
    folder_icons_.insert_or_assign(folder, *image_file);
  } else {
    folder_icons_.erase(folder);
  }
  return util::ok_status();
}

void HeadlessPlatform::add_file(const std::string& path, std::optional<Image> image) {
  files_.insert(path);
  // Adding the same path again without an image keeps its earlier image.
  if (image) images_.insert_or_assign(path, std::move(*image));
}

util::Status HeadlessPlatform::open_with_system(const std::string& url) {
  if (const util::Status failed = check(Operation::OpenWithSystem); !failed) return failed;
  // URLs are recorded in call order, duplicates included.
  opened_.push_back(url);
  return util::ok_status();
}

void HeadlessPlatform::run_pending() { posted_.drain(); }

}  // namespace shell::headless
