// The URL Standard's basic URL parser (without state override).
#include <algorithm>
#include <array>
#include <cstdint>

#include "util/url.hpp"
#include "util/url_encoding.hpp"
#include "util/url_host.hpp"

namespace util {

using url_detail::append_percent_encoded;
using url_detail::EncodeSet;
using url_detail::UrlFailure;

namespace {

constexpr int eof = -1;

constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); }

// Letters, digits, '+', '-' and '.', from a table: every scheme is scanned.
constexpr std::array<bool, 256> scheme_chars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
  }
  return table;
}();

bool is_scheme_char(char c) { return scheme_chars[static_cast<unsigned char>(c)]; }

// What ends a path segment or the authority: '/', '?' and '#', and '\\' too
// in special URLs.
constexpr url_detail::ByteTable delimiters_of(bool special) {
  url_detail::ByteTable table{};
  table['/'] = table['?'] = table['#'] = true;
  table['\\'] = special;
  return table;
}
constexpr url_detail::ByteTable delimiters = delimiters_of(false);
constexpr url_detail::ByteTable special_delimiters = delimiters_of(true);

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (to_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
         equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// The first segment of a list path, "" when there is none.
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return path;
  return path.substr(1, path.find('/', 1) - 1);
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  return text.size() == 2 || text[2] == '/' || text[2] == '\\' || text[2] == '?' || text[2] == '#';
}

// The input without leading and trailing C0 controls or spaces.
std::string_view trim(std::string_view input) {
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  return input;
}

inline bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool has_tab_or_newline(std::string_view input) {
  return std::any_of(input.begin(), input.end(), [](char c) { return is_tab_or_newline(c); });
}

std::string without_tabs_and_newlines(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (!is_tab_or_newline(c)) out += c;
  }
  return out;
}

// The input as the parser reads it. Ill-formed UTF-8 is repaired before tabs
// and newlines go, so that a tab between broken bytes cannot join them into a
// valid character. `storage` holds the text when it had to change.
std::string_view prepared_input(std::string_view input, std::string& storage) {
  // The bytes of the plain prefix need neither repair nor removal.
  std::size_t plain = url_detail::plain_ascii_length(input);
  if (plain == input.size()) return trim(input);
  if (!url_detail::is_valid_utf8(input.substr(plain))) {
    storage = url_detail::replace_invalid_utf8(input);
    input = storage;
    plain = 0;
  }
  const std::string_view trimmed = trim(input);
  const auto start = static_cast<std::size_t>(trimmed.data() - input.data());
  const std::size_t unchecked = std::min(std::max(plain, start) - start, trimmed.size());
  if (!has_tab_or_newline(trimmed.substr(unchecked))) return trimmed;
  storage = without_tabs_and_newlines(trimmed);
  return storage;
}

}  // namespace

class UrlParser {
 public:
  // Parses into `url`, a default Url; false when the input is unparseable.
  UrlParser(std::string_view input, const Url* base, Url& url)
      : input_(input), base_(base), url_(url) {}

  bool run();
  UrlFailure failure() const { return failure_; }

 private:
  enum class State {
    scheme_start,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment
  };

  // Each step handles the code point at pointer_ (eof past the end), and
  // reads on as far as it can, and returns false after setting failure_ when
  // the input is unparseable.
  bool step(int c);
  bool scheme_start(int c);
  bool no_scheme(int c);
  bool relative(int c);
  bool relative_slash(int c);
  bool authority(int c);
  bool host(int c);
  bool port(int c);
  bool file(int c);
  bool file_slash(int c);
  bool file_host(int c);
  bool path_start(int c);
  bool path(int c);
  bool opaque_path(int c);
  bool query(int c);
  bool fragment(int c);

  bool fail(UrlFailure failure) {
    failure_ = failure;
    return false;
  }
  std::string_view remaining() const {
    return pointer_ + 1 < input_.size() ? input_.substr(pointer_ + 1) : std::string_view{};
  }
  std::string_view rest() const { return input_.substr(std::min(pointer_, input_.size())); }
  bool is_special_char(int c, char plain) const {
    return c == plain || (url_.is_special() && c == '\\');
  }
  int code_point_at(std::size_t at) const {
    return at < input_.size() ? static_cast<unsigned char>(input_[at]) : eof;
  }
  const url_detail::ByteTable& delimiter_table() const {
    return url_.is_special() ? special_delimiters : delimiters;
  }
  // Whether the code point ends a path segment or the authority.
  bool is_delimiter(int c) const { return c == eof || delimiter_table()[c]; }
  // The standard's "decrease pointer by 1" before a change of state: the
  // same code point, read again at once in the next state.
  bool reconsume(State next, int c) {
    state_ = next;
    return step(c);
  }
  // A change of state after a code point before the end: the next one is
  // read at once in the new state rather than by another turn of the loop.
  bool go_on(State next) {
    ++pointer_;
    return reconsume(next, code_point_at(pointer_));
  }
  bool start_query() {
    url_.query_ = std::string();
    return go_on(State::query);
  }
  bool start_fragment() {
    url_.fragment_ = std::string();
    return go_on(State::fragment);
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }
  void shorten_path();
  void append_segment(std::string_view segment) {
    url_.path_ += '/';
    url_.path_ += segment;
  }
  std::size_t delimited_length() const;
  void take_userinfo(std::string_view userinfo);
  bool set_host(std::string_view text, bool is_opaque);

  std::string_view input_;
  const Url* base_;
  Url& url_;
  State state_ = State::scheme_start;
  std::size_t pointer_ = 0;
  bool at_sign_seen_ = false;
  bool password_token_seen_ = false;
  std::size_t authority_end_ = 0;  // where the authority being read ends
  UrlFailure failure_ = UrlFailure::none;
};

bool UrlParser::run() {
  for (pointer_ = 0;; ++pointer_) {
    if (!step(code_point_at(pointer_))) return false;
    if (pointer_ == input_.size()) return true;
  }
}

bool UrlParser::step(int c) {
  switch (state_) {
    case State::scheme_start:
      return scheme_start(c);
    case State::no_scheme:
      return no_scheme(c);
    case State::special_relative_or_authority:
    case State::special_authority_slashes: {
      if (c == '/' && remaining().starts_with('/')) {
        ++pointer_;
        return go_on(State::special_authority_ignore_slashes);
      }
      return reconsume(state_ == State::special_authority_slashes
                           ? State::special_authority_ignore_slashes
                           : State::relative,
                       c);
    }
    case State::path_or_authority:
      if (c != '/') return reconsume(State::path, c);
      return go_on(State::authority);
    case State::relative:
      return relative(c);
    case State::relative_slash:
      return relative_slash(c);
    case State::special_authority_ignore_slashes:
      // In a loop, not by going on in the same state: the run can be long.
      while (c == '/' || c == '\\') c = code_point_at(++pointer_);
      return reconsume(State::authority, c);
    case State::authority:
      return authority(c);
    case State::host:
      return host(c);
    case State::port:
      return port(c);
    case State::file:
      return file(c);
    case State::file_slash:
      return file_slash(c);
    case State::file_host:
      return file_host(c);
    case State::path_start:
      return path_start(c);
    case State::path:
      return path(c);
    case State::opaque_path:
      return opaque_path(c);
    case State::query:
      return query(c);
    case State::fragment:
      return fragment(c);
  }
  return true;
}

// The scheme is read whole: letters, digits, '+', '-' and '.' up to a ':';
// anything else means the input has no scheme.
bool UrlParser::scheme_start(int c) {
  const std::string_view text = rest();
  const auto end = std::find_if_not(text.begin(), text.end(), is_scheme_char);
  if (!is_alpha(c) || end == text.end() || *end != ':') return reconsume(State::no_scheme, c);
  const std::string_view scheme = text.substr(0, static_cast<std::size_t>(end - text.begin()));
  pointer_ += scheme.size();  // at the ':'
  url_.set_scheme(scheme);
  if (url_.is_file()) return go_on(State::file);
  if (url_.is_special() && base_ != nullptr && base_->special_ == url_.special_) {
    return go_on(State::special_relative_or_authority);
  }
  if (url_.is_special()) return go_on(State::special_authority_slashes);
  if (remaining().starts_with('/')) {
    ++pointer_;
    return go_on(State::path_or_authority);
  }
  url_.opaque_path_ = std::string();
  return go_on(State::opaque_path);
}

bool UrlParser::no_scheme(int c) {
  if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
    return fail(UrlFailure::missing_scheme);
  }
  if (base_->has_opaque_path()) {
    url_.copy_scheme(*base_);
    url_.opaque_path_ = base_->opaque_path_;
    url_.query_ = base_->query_;
    return start_fragment();
  }
  return reconsume(base_->is_file() ? State::file : State::relative, c);
}

bool UrlParser::relative(int c) {
  url_.copy_scheme(*base_);
  if (is_special_char(c, '/')) return go_on(State::relative_slash);
  copy_authority_from_base();
  url_.path_ = base_->path_;
  if (c == '#' || c == eof) url_.query_ = base_->query_;  // what else follows replaces it
  if (c == '?') return start_query();
  if (c == '#') return start_fragment();
  if (c == eof) return true;
  shorten_path();
  return reconsume(State::path, c);
}

bool UrlParser::relative_slash(int c) {
  if (url_.is_special() && (c == '/' || c == '\\')) {
    return go_on(State::special_authority_ignore_slashes);
  }
  if (c == '/') return go_on(State::authority);
  copy_authority_from_base();
  return reconsume(State::path, c);
}

// Moves one '@'-ended piece of userinfo into the URL: up to the first ':' of
// all is the username, the rest the password; the '@'s between pieces stay.
void UrlParser::take_userinfo(std::string_view userinfo) {
  if (at_sign_seen_) (password_token_seen_ ? url_.password_ : url_.username_) += "%40";
  at_sign_seen_ = true;
  if (!password_token_seen_) {
    const std::size_t colon = userinfo.find(':');
    append_percent_encoded(url_.username_, userinfo.substr(0, colon), EncodeSet::userinfo);
    password_token_seen_ = colon != std::string_view::npos;
    userinfo = password_token_seen_ ? userinfo.substr(colon + 1) : std::string_view{};
  }
  append_percent_encoded(url_.password_, userinfo, EncodeSet::userinfo);
}

// The whole authority at once: its userinfo pieces, then the host from after
// the last '@'.
bool UrlParser::authority(int c) {
  authority_end_ = pointer_ + delimited_length();
  const std::string_view authority = input_.substr(pointer_, authority_end_ - pointer_);
  const std::size_t last_at = authority.rfind('@');
  if (last_at == std::string_view::npos) return reconsume(State::host, c);
  for (std::size_t start = 0; start <= last_at;) {
    const std::size_t at = authority.find('@', start);
    take_userinfo(authority.substr(start, at - start));
    start = at + 1;
  }
  if (last_at + 1 == authority.size()) return fail(UrlFailure::missing_host);
  pointer_ += last_at;
  return go_on(State::host);
}

bool UrlParser::set_host(std::string_view text, bool is_opaque) {
  const UrlFailure failure = url_detail::parse_host(text, is_opaque, url_.host_.emplace());
  return failure == UrlFailure::none || fail(failure);
}

// The host runs to a ':' outside brackets or to the authority's end.
bool UrlParser::host(int) {
  const std::string_view text = input_.substr(pointer_, authority_end_ - pointer_);
  std::size_t length = 0;
  for (bool inside_brackets = false; length < text.size(); ++length) {
    const char c = text[length];
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    if (c == ':' && !inside_brackets) break;
  }
  const std::string_view host = text.substr(0, length);
  pointer_ += length;
  if (length < text.size() && text[length] == ':') {
    if (host.empty()) return fail(UrlFailure::missing_host);
    if (!set_host(host, !url_.is_special())) return false;
    return go_on(State::port);
  }
  if (url_.is_special() && host.empty()) return fail(UrlFailure::missing_host);
  if (!set_host(host, !url_.is_special())) return false;
  return reconsume(State::path_start, code_point_at(pointer_));
}

// The port's digits at once; their value is only read once they prove to end
// the authority, so that "99999x" is not a number rather than out of range.
bool UrlParser::port(int c) {
  const std::string_view text = rest();
  const auto end = std::find_if_not(text.begin(), text.end(), [](char d) { return is_digit(d); });
  const std::size_t length = static_cast<std::size_t>(end - text.begin());
  pointer_ += length;
  c = code_point_at(pointer_);
  if (!is_delimiter(c)) return fail(UrlFailure::port_not_a_number);
  if (length != 0) {
    std::uint32_t value = 0;
    for (char digit : text.substr(0, length)) {
      value = value * 10 + static_cast<std::uint32_t>(digit - '0');
      if (value > 65535) return fail(UrlFailure::port_out_of_range);
    }
    url_.port_ = static_cast<std::uint16_t>(value);
    if (url_.port_ == Url::default_port(url_.special_)) url_.port_.reset();
  }
  return reconsume(State::path_start, c);
}

bool UrlParser::file(int c) {
  url_.set_scheme("file");
  url_.host_ = std::string();
  if (c == '/' || c == '\\') return go_on(State::file_slash);
  if (base_ == nullptr || !base_->is_file()) return reconsume(State::path, c);
  url_.host_ = base_->host_;
  url_.path_ = base_->path_;
  if (c == '#' || c == eof) url_.query_ = base_->query_;  // what else follows replaces it
  if (c == '?') return start_query();
  if (c == '#') return start_fragment();
  if (c == eof) return true;
  if (!starts_with_windows_drive_letter(rest())) {
    shorten_path();
  } else {
    url_.path_.clear();
  }
  return reconsume(State::path, c);
}

bool UrlParser::file_slash(int c) {
  if (c == '/' || c == '\\') return go_on(State::file_host);
  if (base_ != nullptr && base_->is_file()) {
    url_.host_ = base_->host_;
    const std::string_view base_first = first_segment(base_->path_);
    if (!starts_with_windows_drive_letter(rest()) && !base_->path_.empty() &&
        is_normalized_windows_drive_letter(base_first)) {
      append_segment(base_first);
    }
  }
  return reconsume(State::path, c);
}

// The host's code points at once: it ends where a file URL's path segment
// would.
bool UrlParser::file_host(int c) {
  const std::string_view host = input_.substr(pointer_, delimited_length());
  // A drive letter is not a host but the path's first segment.
  if (is_windows_drive_letter(host)) return reconsume(State::path, c);
  pointer_ += host.size();
  if (host.empty()) {
    url_.host_ = std::string();
  } else {
    if (!set_host(host, false)) return false;
    if (url_.host_ == "localhost") url_.host_ = std::string();
  }
  return reconsume(State::path_start, code_point_at(pointer_));
}

bool UrlParser::path_start(int c) {
  if (url_.is_special()) {
    if (c != '/' && c != '\\') return reconsume(State::path, c);
    return go_on(State::path);
  }
  if (c == '?') return start_query();
  if (c == '#') return start_fragment();
  if (c == eof) return true;
  if (c != '/') return reconsume(State::path, c);
  return go_on(State::path);
}

void UrlParser::shorten_path() {
  const std::string_view first = first_segment(url_.path_);
  if (url_.is_file() && first.size() + 1 == url_.path_.size() &&
      is_normalized_windows_drive_letter(first)) {
    return;
  }
  if (!url_.path_.empty()) url_.path_.erase(url_.path_.rfind('/'));
}

std::size_t UrlParser::delimited_length() const {
  const url_detail::ByteTable& table = delimiter_table();
  std::size_t end = pointer_;
  while (end < input_.size() && !table[static_cast<unsigned char>(input_[end])]) ++end;
  return end - pointer_;
}

// The path's segments up to its end. Each is written straight after its '/'
// in the path and taken back when it is a dot segment.
bool UrlParser::path(int c) {
  for (;; c = code_point_at(++pointer_)) {
    const std::size_t start = url_.path_.size();
    url_.path_ += '/';
    if (!is_delimiter(c)) {
      // The segment's code points at once; its end is handled here too.
      pointer_ += url_detail::append_percent_encoded_until(url_.path_, rest(), EncodeSet::path,
                                                           delimiter_table());
      c = code_point_at(pointer_);
    }
    const std::string_view segment = std::string_view(url_.path_).substr(start + 1);
    const bool slash = is_special_char(c, '/');
    if (is_double_dot(segment)) {
      url_.path_.resize(start);
      shorten_path();
      if (!slash) append_segment("");
    } else if (is_single_dot(segment)) {
      url_.path_.resize(start);
      if (!slash) append_segment("");
    } else if (url_.is_file() && start == 0 && is_windows_drive_letter(segment)) {
      url_.path_[2] = ':';
    }
    if (c == '?') return start_query();
    if (c == '#') return start_fragment();
    if (c == eof) return true;
  }
}

// The opaque path runs to the first '?' or '#' and is encoded in one go.
bool UrlParser::opaque_path(int c) {
  const std::string_view text = rest();
  const auto end =
      std::find_if(text.begin(), text.end(), [](char next) { return next == '?' || next == '#'; });
  std::string_view run = text.substr(0, static_cast<std::size_t>(end - text.begin()));
  pointer_ += run.size();
  // A bare space there would be cut off as trailing when the URL is read back.
  const bool space_before_query = end != text.end() && run.ends_with(' ');
  if (space_before_query) run.remove_suffix(1);
  append_percent_encoded(*url_.opaque_path_, run, EncodeSet::c0_control);
  if (space_before_query) *url_.opaque_path_ += "%20";
  c = code_point_at(pointer_);
  if (c == '?') return start_query();
  if (c == '#') return start_fragment();
  return true;
}

// The query runs to the first '#' and is encoded in one go.
bool UrlParser::query(int) {
  const std::string_view text = rest().substr(0, rest().find('#'));
  append_percent_encoded(*url_.query_, text,
                         url_.is_special() ? EncodeSet::special_query : EncodeSet::query);
  pointer_ += text.size();
  return code_point_at(pointer_) == '#' ? start_fragment() : true;
}

// The fragment runs to the end.
bool UrlParser::fragment(int) {
  append_percent_encoded(*url_.fragment_, rest(), EncodeSet::fragment);
  pointer_ = input_.size();
  return true;
}

ParsedUrl parse_url(std::string_view input, const Url* base) {
  std::string storage;
  input = prepared_input(input, storage);
  // The record is built where it is returned: moving a Url moves all its strings.
  ParsedUrl parsed;
  UrlParser parser(input, base, std::get<0>(parsed.state_));
  if (!parser.run()) parsed.state_ = parser.failure();
  return parsed;
}

}  // namespace util
