/*
 * Checker checks a request's argument text in one pass. It accepts what nlohmann::json accepts,
 * while tracking nesting depth and surrogate escapes and recording where each top-level key and
 * value lie. from_text turns a fault into an error message and keeps, per member, the unescaped
 * key with an offset and length into the stored text. Lookups slice that text, and value_of parses
 * only the member asked for.
 */
#include "shell/ipc_arguments.hpp"

#include <utility>

#include "shell/json_string_bytes.hpp"
#include "util/utf8_sequence.hpp"

namespace shell {

namespace {

enum class Fault { kNone, kMalformed, kTooDeep, kLoneSurrogate };

// A number without an exponent whose integer part has more digits than this
// could pass the largest double; the JSON parser refuses such a number.
constexpr std::size_t kMaxFiniteDigits = 308;

// 16 means not a hex digit; hex4 tests for it with > 15.
unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 16;
}

// One pass over a JSON text that takes exactly what the JSON parser takes,
// without building anything; it notes the top object's members.
class Checker {
 public:
  struct TopMember {
    std::string_view key;  // as written, quotes and escapes included
    std::string_view value;
  };

  explicit Checker(std::string_view text) : text_(text) {}

  // The whole text as one object.
  Fault check_object() {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
    skip_space();
    // Noted before parsing, so a lone array or number is read in full and only then refused.
    const bool object = at_ < text_.size() && text_[at_] == '{';
    if (value(0)) {
      skip_space();
      // Text after the object, as in {} {}, makes the whole text malformed.
      if (!object || at_ != text_.size()) fail();
    }
    return fault_;
  }

  const std::vector<TopMember>& top_members() const { return top_members_; }

 private:
  bool fail() {
    // kTooDeep and kLoneSurrogate are set directly and never overwritten here, so the first
    // specific fault survives the failing returns above it.
    if (fault_ == Fault::kNone) fault_ = Fault::kMalformed;
    return false;
  }

  bool take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool take_digit() {
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return false;
    ++at_;
    return true;
  }

  void skip_digits() {
    while (take_digit()) {
    }
  }

  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // `depth`: the containers around the value.
  bool value(int depth) {
    if (at_ >= text_.size()) return fail();
    switch (text_[at_]) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        // Any other first character goes to number(), which fails unless it is a minus sign or a
        // digit.
        return number();
    }
  }

  bool open(int depth) {
    // The top object opens at depth 0, so containers at depths 0 through kMaxArgumentDepth - 1 are
    // allowed.
    if (depth >= kMaxArgumentDepth) {
      fault_ = Fault::kTooDeep;
      return false;
    }
    ++at_;
    skip_space();
    return true;
  }

  bool object(int depth) {
    if (!open(depth)) return false;
    if (take('}')) return true;
    for (;;) {
      skip_space();
      const std::size_t key = at_;
      // After a comma another key is required, so a trailing comma as in {"a":1,} fails here.
      if (at_ >= text_.size() || text_[at_] != '"' || !string()) return fail();
      const std::size_t key_end = at_;
      skip_space();
      if (!take(':')) return fail();
      skip_space();
      const std::size_t item = at_;
      if (!value(depth + 1)) return false;
      // Only the outermost object's members are kept. The value view spans the value alone,
      // without the space around it.
      if (depth == 0) {
        top_members_.push_back({text_.substr(key, key_end - key), text_.substr(item, at_ - item)});
      }
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return fail();
    }
  }

  bool array(int depth) {
    if (!open(depth)) return false;
    if (take(']')) return true;
    for (;;) {
      skip_space();
      if (!value(depth + 1)) return false;
      skip_space();
      if (take(']')) return true;
      if (!take(',')) return fail();
    }
  }

  bool string() {
    ++at_;  // the opening quote
    for (;;) {
      // Whatever stops the run is handled below as a closing quote, an escape or a single
      // character checked on its own.
      at_ = plain_json_run_end(text_, at_);
      if (at_ >= text_.size()) return fail();
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') {
        ++at_;
        return true;
      }
      if (byte == '\\') {
        if (!escape()) return fail();
        continue;
      }
      // An ASCII byte here counts as length 0 and is refused.
      const std::size_t length = byte < 0x80 ? 0 : util::utf8_sequence_length(text_, at_);
      if (length == 0) return fail();  // a control character or ill-formed UTF-8
      at_ += length;
    }
  }

  bool escape() {
    ++at_;  // the backslash
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    if (c == 'u') return unicode_escape();
    return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
           c == 't';
  }

  bool lone_surrogate() {
    fault_ = Fault::kLoneSurrogate;
    return false;
  }

  std::optional<unsigned> hex4() {
    // Fewer than four characters left, or a non-hex digit, gives nullopt, which the caller turns
    // into a malformed fault.
    if (text_.size() - at_ < 4) return std::nullopt;
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned digit = hex_value(text_[at_++]);
      if (digit > 15) return std::nullopt;
      unit = unit * 16 + digit;
    }
    return unit;
  }

  // After "\u": a high surrogate must be followed by an escaped low one, and
  // a low one never stands alone.
  bool unicode_escape() {
    const auto unit = hex4();
    if (!unit) return false;
    if (*unit >= 0xDC00 && *unit <= 0xDFFF) return lone_surrogate();
    if (*unit < 0xD800 || *unit > 0xDBFF) return true;
    if (!take('\\') || !take('u')) return lone_surrogate();
    const auto low = hex4();
    if (!low) return false;
    return (*low >= 0xDC00 && *low <= 0xDFFF) || lone_surrogate();
  }

  bool literal(std::string_view word) {
    // substr clamps at the end, so a cut-off word such as "tru" just compares unequal.
    if (text_.substr(at_, word.size()) != word) return fail();
    at_ += word.size();
    return true;
  }

  bool number() {
    const std::size_t begin = at_;
    take('-');
    const std::size_t integer = at_;
    // A leading 0 ends the integer part, so in "012" only the 0 is read and the caller fails on
    // the 1.
    if (!take('0')) {
      if (!take_digit()) return fail();
      skip_digits();
    }
    const std::size_t integer_digits = at_ - integer;
    if (take('.')) {
      if (!take_digit()) return fail();
      skip_digits();
    }
    bool exponent = false;
    if (take('e') || take('E')) {
      exponent = true;
      if (!take('+')) take('-');
      if (!take_digit()) return fail();
      skip_digits();
    }
    // Only numbers with an exponent or more than 308 integer digits reach the parser, which
    // refuses the ones that are not finite: "1e400" is refused and "1e300" passes.
    if (!exponent && integer_digits <= kMaxFiniteDigits) return true;
    // Rare and short: the parser itself says whether the number is finite.
    const std::string_view token = text_.substr(begin, at_ - begin);
    return !nlohmann::json::parse(token, nullptr, false).is_discarded() || fail();
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Fault fault_ = Fault::kNone;
  std::vector<TopMember> top_members_;
};

std::string unescaped_key(std::string_view quoted) {
  if (quoted.find('\\') == std::string_view::npos) {
    return std::string(quoted.substr(1, quoted.size() - 2));
  }
  return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace

util::Result<IpcArguments> IpcArguments::from_text(std::string text) {
  IpcArguments arguments;
  arguments.text_ = std::move(text);
  // An empty text gives arguments with no members rather than an error.
  if (arguments.text_.empty()) return arguments;
  Checker checker(arguments.text_);
  switch (checker.check_object()) {
    case Fault::kTooDeep:
      return util::Error{"the arguments are nested deeper than " +
                         std::to_string(kMaxArgumentDepth) + " levels"};
    case Fault::kMalformed:
      return util::Error{"the arguments must be a JSON object"};
    case Fault::kLoneSurrogate:
      return util::Error{
          "the arguments hold a lone surrogate (an escape from \\ud800 to \\udfff outside a "
          "pair), which stands for no character"};
    case Fault::kNone:
      break;
  }
  // Kept as offsets, not views, because text_ moves with the returned object, and a short string's
  // bytes move with it.
  for (const auto& [key, value] : checker.top_members()) {
    arguments.members_.push_back({unescaped_key(key),
                                  static_cast<std::size_t>(value.data() - arguments.text_.data()),
                                  value.size()});
  }
  return arguments;
}

std::optional<std::string_view> IpcArguments::text_of(std::string_view key) const {
  // Searching from the last member means that, for a key written twice, the later value wins.
  for (auto member = members_.rbegin(); member != members_.rend(); ++member) {
    if (member->key == key) return std::string_view(text_).substr(member->begin, member->size);
  }
  return std::nullopt;
}

std::optional<nlohmann::json> IpcArguments::value_of(std::string_view key) const {
  const auto text = text_of(key);
  if (!text) return std::nullopt;
  // Checked whole already: the parse cannot fail.
  return nlohmann::json::parse(*text, nullptr, false);
}

}  // namespace shell
