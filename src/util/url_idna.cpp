// Domain to ASCII after UTS #46 (non-transitional, CheckHyphens and
// VerifyDnsLength off) through ICU; the bidi rule is checked here, over the
// whole domain, as UTS #46 asks and ICU's per-label check cannot.
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "util/url_host.hpp"
#include "util/url_punycode.hpp"

namespace util::url_detail {
namespace {

constexpr std::uint32_t ignored_errors =
    UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    return uidna_openUTS46(
        UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
  }();
  return instance;
}

using IcuLabelFunction = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*,
                                     UErrorCode*);

// One label through ICU; `errors` gets the UTS #46 errors that matter here.
// Most answers fit a buffer on the stack; a longer one is asked for again.
std::optional<std::string> run_icu(IcuLabelFunction function, std::string_view label,
                                   std::uint32_t& errors) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const auto call = [&](char* out, std::size_t capacity) {
    status = U_ZERO_ERROR;
    return static_cast<std::size_t>(function(idna, label.data(), static_cast<int32_t>(label.size()),
                                             out, static_cast<int32_t>(capacity), &info, &status));
  };
  std::array<char, 256> buffer;
  const std::size_t length = call(buffer.data(), buffer.size());
  std::string out;
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(length);
    info = UIDNA_INFO_INITIALIZER;
    call(out.data(), out.size());
  } else if (U_SUCCESS(status)) {
    out.assign(buffer.data(), length);
  }
  if (U_FAILURE(status)) return std::nullopt;
  errors = info.errors & ~ignored_errors;
  return out;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_punycode_label(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

void append_lowercase(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out += text;
  for (auto c = out.begin() + static_cast<std::ptrdiff_t>(start); c != out.end(); ++c) {
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c | 0x20);
  }
}

bool is_rtl(UCharDirection d) { return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC; }

bool allowed_in_ltr(UCharDirection d) {
  return d == U_LEFT_TO_RIGHT || d == U_EUROPEAN_NUMBER || d == U_EUROPEAN_NUMBER_SEPARATOR ||
         d == U_COMMON_NUMBER_SEPARATOR || d == U_EUROPEAN_NUMBER_TERMINATOR ||
         d == U_OTHER_NEUTRAL || d == U_BOUNDARY_NEUTRAL || d == U_DIR_NON_SPACING_MARK;
}

bool allowed_in_rtl(UCharDirection d) {
  return is_rtl(d) || d == U_ARABIC_NUMBER || (d != U_LEFT_TO_RIGHT && allowed_in_ltr(d));
}

// What RFC 5893's rules ask of a label's bidi classes, gathered in one pass.
class LabelDirections {
 public:
  void add(UCharDirection d) {
    if (count_++ == 0) first_ = d;
    if (d != U_DIR_NON_SPACING_MARK) last_ = d;
    all_allowed_in_ltr_ = all_allowed_in_ltr_ && allowed_in_ltr(d);
    all_allowed_in_rtl_ = all_allowed_in_rtl_ && allowed_in_rtl(d);
    has_rtl_ = has_rtl_ || is_rtl(d);
    has_european_number_ = has_european_number_ || d == U_EUROPEAN_NUMBER;
    has_arabic_number_ = has_arabic_number_ || d == U_ARABIC_NUMBER;
  }

  // A right-to-left character or an Arabic digit makes the domain a bidi one.
  bool makes_bidi_domain() const { return has_rtl_ || has_arabic_number_; }

  // Rules 1 to 6.
  bool passes_bidi_rule() const {
    if (count_ == 0) return true;
    if (first_ == U_LEFT_TO_RIGHT) {
      return all_allowed_in_ltr_ && (last_ == U_LEFT_TO_RIGHT || last_ == U_EUROPEAN_NUMBER);
    }
    return is_rtl(first_) && all_allowed_in_rtl_ &&
           (is_rtl(last_) || last_ == U_EUROPEAN_NUMBER || last_ == U_ARABIC_NUMBER) &&
           !(has_european_number_ && has_arabic_number_);
  }

 private:
  std::size_t count_ = 0;
  UCharDirection first_ = U_DIR_NON_SPACING_MARK;
  UCharDirection last_ = U_DIR_NON_SPACING_MARK;  // the last that is not a non-spacing mark
  bool all_allowed_in_ltr_ = true;
  bool all_allowed_in_rtl_ = true;
  bool has_rtl_ = false;
  bool has_european_number_ = false;
  bool has_arabic_number_ = false;
};

// The bidi classes of a label of the ASCII result, its A-label decoded.
LabelDirections directions(std::string_view label) {
  LabelDirections out;
  if (is_punycode_label(label)) {
    for (char32_t c : punycode_decode(label.substr(4)).value_or(U"")) {
      out.add(u_charDirection(static_cast<UChar32>(c)));
    }
  } else {
    for (char c : label) out.add(u_charDirection(static_cast<unsigned char>(c)));
  }
  return out;
}

// Once any label holds a right-to-left character or an Arabic digit, the
// domain is a bidi domain name and every label must pass the bidi rule.
bool passes_bidi_rule_of_domain(std::string_view ascii) {
  // Only an A-label can hold either.
  if (ascii.find("xn--") == std::string_view::npos) return true;
  bool is_bidi = false;
  bool all_pass = true;
  for (std::size_t start = 0; start <= ascii.size();) {
    const std::size_t dot = std::min(ascii.find('.', start), ascii.size());
    const LabelDirections label = directions(ascii.substr(start, dot - start));
    is_bidi = is_bidi || label.makes_bidi_domain();
    all_pass = all_pass && label.passes_bidi_rule();
    start = dot + 1;
  }
  return !is_bidi || all_pass;
}

UrlFailure append_label(std::string& out, std::string_view label);

// An A-label is kept as it is once its decoded form proves valid; one that
// decodes to nothing or to ASCII alone is not an A-label any encoder makes.
UrlFailure append_punycode_label(std::string& out, std::string_view label) {
  const std::size_t start = out.size();
  append_lowercase(out, label);
  const std::string_view lowered = std::string_view(out).substr(start);
  const std::optional<std::u32string> decoded = punycode_decode(lowered.substr(4));
  if (!decoded ||
      std::all_of(decoded->begin(), decoded->end(), [](char32_t c) { return c < 0x80; })) {
    return UrlFailure::invalid_domain_name;
  }
  std::uint32_t errors = 0;
  const std::optional<std::string> unicode = run_icu(uidna_labelToUnicodeUTF8, lowered, errors);
  if (!unicode || errors != 0) return UrlFailure::invalid_domain_name;
  return UrlFailure::none;
}

UrlFailure labels_to_ascii(std::string_view domain, std::string& out);

// A label that maps to an A-label ("xn--abc-" with a soft hyphen): ICU
// rejects what it takes for an A-label, so it maps the label behind a '0'
// that keeps it from reading as one.
UrlFailure append_mapped_punycode_label(std::string& out, std::string_view label) {
  std::uint32_t errors = 0;
  const std::optional<std::string> mapped =
      run_icu(uidna_labelToUnicodeUTF8, "0" + std::string(label), errors);
  if (!mapped || errors != 0 || !is_ascii(*mapped)) return UrlFailure::invalid_domain_name;
  return append_punycode_label(out, std::string_view(*mapped).substr(1));
}

std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  for (std::int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    out += static_cast<char32_t>(c);
  }
  return out;
}

// The A-label of a label ICU has mapped and found valid. Encoding it here
// spares the second pass through ICU that labelToASCII makes; a label too long
// for the encoder, or one that reads as an A-label, still goes through ICU.
UrlFailure append_a_label(std::string& out, std::string_view mapped) {
  if (!is_punycode_label(mapped)) {
    if (const std::optional<std::string> encoded = punycode_encode(code_points(mapped))) {
      out += "xn--";
      out += *encoded;
      return UrlFailure::none;
    }
  }
  std::uint32_t errors = 0;
  const std::optional<std::string> ascii = run_icu(uidna_labelToASCII_UTF8, mapped, errors);
  if (!ascii || errors != 0) return UrlFailure::invalid_domain_name;
  out += *ascii;
  return UrlFailure::none;
}

UrlFailure append_unicode_label(std::string& out, std::string_view label) {
  std::uint32_t errors = 0;
  const std::optional<std::string> mapped = run_icu(uidna_labelToUnicodeUTF8, label, errors);
  if (!mapped) return UrlFailure::invalid_domain_name;
  if (errors == UIDNA_ERROR_LABEL_HAS_DOT) {
    // A code point mapped to text with a dot: the mapped text holds labels.
    return labels_to_ascii(*mapped, out);
  }
  if (errors == UIDNA_ERROR_INVALID_ACE_LABEL) return append_mapped_punycode_label(out, label);
  if (errors != 0) return UrlFailure::invalid_domain_name;
  if (is_ascii(*mapped)) return append_label(out, *mapped);
  return append_a_label(out, *mapped);
}

UrlFailure append_label(std::string& out, std::string_view label) {
  if (!is_ascii(label)) return append_unicode_label(out, label);
  if (is_punycode_label(label)) return append_punycode_label(out, label);
  append_lowercase(out, label);
  return UrlFailure::none;
}

// The length of the label separator at `at` (UTS #46 maps three more code
// points to '.'), or 0.
std::size_t separator_length(std::string_view domain, std::size_t at) {
  if (domain[at] == '.') return 1;
  if (static_cast<unsigned char>(domain[at]) < 0xE3) return 0;  // no other one starts below
  for (std::string_view dot : {"\u3002", "\uFF0E", "\uFF61"}) {
    if (domain.substr(at, dot.size()) == dot) return dot.size();
  }
  return 0;
}

// Appends the labels of `domain` to `out`.
UrlFailure labels_to_ascii(std::string_view domain, std::string& out) {
  std::size_t start = 0;
  for (std::size_t at = 0; at <= domain.size(); ++at) {
    const std::size_t separator = at < domain.size() ? separator_length(domain, at) : 1;
    if (separator == 0) continue;
    const UrlFailure appended = append_label(out, domain.substr(start, at - start));
    if (appended != UrlFailure::none) return appended;
    if (at < domain.size()) out += '.';
    at += separator - 1;
    start = at + 1;
  }
  return UrlFailure::none;
}

}  // namespace

UrlFailure domain_to_ascii(std::string_view domain, std::string& ascii) {
  if (is_ascii(domain)) {
    // Kept as it is, lower-cased, even when an "xn--" label in it does not
    // decode: sites rely on such names.
    append_lowercase(ascii, domain);
  } else {
    const UrlFailure labels = labels_to_ascii(domain, ascii);
    if (labels != UrlFailure::none) return labels;
    if (!passes_bidi_rule_of_domain(ascii)) return UrlFailure::invalid_domain_name;
  }
  if (ascii.empty()) return UrlFailure::empty_domain;
  return UrlFailure::none;
}

}  // namespace util::url_detail
