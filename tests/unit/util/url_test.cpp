#include "util/url.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/url_encoding.hpp"
#include "util/url_punycode.hpp"

namespace util {
namespace {

using nlohmann::json;
using namespace std::string_view_literals;

// Corpus cases (listed in url-corpus/departures.inc) where we depart from the
// URL Standard's reference implementation. `base` "" means none; `ours` ""
// means parsing fails.
struct Departure {
  enum Reason {
    // Debian 12's ICU 72 carries the IDNA mapping of Unicode 15.0; the
    // reference carries a later one, in which capital sharp s (U+1E9E) maps
    // to "ß" instead of "ss" (Unicode 15.1).
    icu_idna_data,
  };
  Reason reason;
  std::string_view input;
  std::string_view base;
  std::string_view ours;
};

const Departure departures[] = {
#include "url-corpus/departures.inc"
};

// The corpus the build makes with url-corpus/generate.mjs: each case with the
// reference's answer and Node's href (null when Node refuses it).
json load_corpus() {
  std::ifstream file(UME_URL_CORPUS);
  return json::parse(file, nullptr, false);
}

Result<Url> parse_with_base(const std::string& input, const std::string* base_text) {
  if (base_text == nullptr) return parse_url(input);
  const Result<Url> base = parse_url(*base_text);
  if (!base) return Error{"base fails to parse: " + base.error()};
  return parse_url(input, &*base);
}

// What the URL API shows of a parse, field by field, as the corpus records it.
std::vector<std::pair<std::string, std::string>> api_fields(const Url& url) {
  return {{"href", url.href()},         {"origin", url.origin()},     {"protocol", url.protocol()},
          {"username", url.username()}, {"password", url.password()}, {"host", url.host_and_port()},
          {"hostname", url.hostname()}, {"port", url.port_text()},    {"pathname", url.pathname()},
          {"search", url.search()},     {"hash", url.hash()}};
}

const Departure* find_departure(const std::string& input, const std::string* base) {
  for (const Departure& departure : departures) {
    if (departure.input == input && departure.base == (base ? *base : "")) return &departure;
  }
  return nullptr;
}

std::string href_or_failure(const json& href) {
  return href.is_string() ? json(href).dump() : "failure";
}

// One line per disagreement with the reference's answer (or the listed
// departure); each names Node's answer as a second opinion.
std::vector<std::string> disagreements(const json& entry, std::vector<const Departure*>& used) {
  const std::string input = entry["input"];
  const std::string base = entry.value("base", "");
  const std::string* base_text = entry.contains("base") ? &base : nullptr;
  const bool expect_failure = entry.value("failure", false);
  const std::string where = "input " + json(input).dump() +
                            (base_text ? " base " + json(base).dump() : "") +
                            " (Node: " + href_or_failure(entry["node"]) + ")";
  const Result<Url> url = parse_with_base(input, base_text);
  const std::string got = url ? url->href() : "";
  if (const Departure* departure = find_departure(input, base_text)) {
    used.push_back(departure);
    if (got != departure->ours) {
      return {where + ": departure expects " + std::string(departure->ours) + " got " + got};
    }
    if ((expect_failure ? "" : entry.value("href", "")) == got) {
      return {where + ": listed departure now agrees with the reference"};
    }
    return {};
  }
  if (!url) {
    if (expect_failure) return {};
    return {where + ": expected " + entry["href"].get<std::string>() +
            ", got failure: " + url.error()};
  }
  if (expect_failure) return {where + ": expected failure, got " + got};
  std::vector<std::string> found;
  for (const auto& [field, value] : api_fields(*url)) {
    const std::string expected = entry[field];
    if (value != expected) {
      found.push_back(where + ": " + field + " expected " + json(expected).dump() + " got " +
                      json(value).dump());
    }
  }
  return found;
}

TEST(UrlCorpus, AgreesWithTheReferenceOnEveryCaseButTheListedDepartures) {
  const json corpus = load_corpus();
  ASSERT_TRUE(corpus.is_object()) << "cannot read " UME_URL_CORPUS;
  const json& cases = corpus["cases"];
  ASSERT_GT(cases.size(), 1000u);
  std::vector<std::string> found;
  std::vector<const Departure*> used;
  for (const json& entry : cases) {
    for (std::string& line : disagreements(entry, used)) found.push_back(std::move(line));
  }
  for (const Departure& departure : departures) {
    if (std::find(used.begin(), used.end(), &departure) == used.end()) {
      found.push_back("departure not in the corpus: " + json(std::string(departure.input)).dump());
    }
  }
  std::ostringstream report;
  for (const std::string& line : found) report << line << '\n';
  EXPECT_TRUE(found.empty()) << found.size() << " disagreements with "
                             << corpus["reference"].get<std::string>() << ":\n"
                             << report.str();
}

TEST(Url, PortOrDefaultFallsBackToTheSchemesDefault) {
  const struct {
    std::string_view input;
    std::optional<std::uint16_t> port, port_or_default;
  } cases[] = {
      {"http://h/", std::nullopt, 80},
      {"https://h:443/", std::nullopt, 443},
      {"https://h:8443/", 8443, 8443},
      {"ws://h/", std::nullopt, 80},
      {"wss://h/", std::nullopt, 443},
      {"ftp://h/", std::nullopt, 21},
      {"file:///x", std::nullopt, std::nullopt},
      {"ume://h/", std::nullopt, std::nullopt},
      {"ume://h:80/", 80, 80},
  };
  for (const auto& c : cases) {
    const Result<Url> url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->port(), c.port) << c.input;
    EXPECT_EQ(url->port_or_default(), c.port_or_default) << c.input;
  }
}

TEST(Url, RecordAccessorsShowTheParsedParts) {
  const Result<Url> url = parse_url("HTTPS://us%20er:pa:ss@[::1]:8443/a/./b/../c?q=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_TRUE(url->is_special());
  EXPECT_EQ(url->username(), "us%20er");
  EXPECT_EQ(url->password(), "pa%3Ass");
  EXPECT_EQ(url->host(), "[::1]");
  EXPECT_FALSE(url->has_opaque_path());
  EXPECT_EQ(url->query(), "q=1");
  EXPECT_EQ(url->fragment(), "frag");

  const Result<Url> opaque = parse_url("ume:deep-link?x");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->is_special());
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_EQ(opaque->host(), std::nullopt);
  EXPECT_EQ(opaque->fragment(), std::nullopt);
}

TEST(Url, FailuresNameTheValidationError) {
  const struct {
    std::string_view input;
    std::string_view message;
  } cases[] = {
      {"no scheme", "invalid URL: missing scheme"},
      {"http://u@/", "invalid URL: missing host"},
      {"http://h:65536/", "invalid URL: port out of range"},
      {"http://h:8o/", "invalid URL: port is not a number"},
      {"http://h:99999x/", "invalid URL: port is not a number"},
      {"http://a<b/", "invalid host: forbidden code point"},
      {"sc://a b/", "invalid host: forbidden code point"},
      {"http://[::1/", "invalid host: unclosed IPv6 address"},
      {"http://[1::2::3]/", "invalid host: invalid IPv6 address"},
      {"http://1.2.3.4.5/", "invalid host: IPv4 address with too many parts"},
      {"http://1.2.3.09/", "invalid host: IPv4 address with a non-numeric part"},
      {"http://1.2.3.256/", "invalid host: IPv4 address out of range"},
      {"http://\u00FC.xn--a/", "invalid host: not a valid internationalised domain name"},
      {"http://%C2%AD/", "invalid host: empty domain"},
  };
  for (const auto& c : cases) {
    const ParsedUrl parsed = parse_url(c.input);
    ASSERT_FALSE(parsed) << c.input;
    EXPECT_EQ(parsed.error(), c.message) << c.input;
    // Where a Result is asked for, it carries the same text.
    const Result<Url> url = parse_url(c.input);
    ASSERT_FALSE(url) << c.input;
    EXPECT_EQ(url.error(), c.message) << c.input;
  }
}

// Runs the parser reads whole or in a loop: none of them deepens the stack
// with its length.
TEST(Url, LongRunsParseWithoutExhaustingTheStack) {
  const std::string run(1 << 20, '/');
  const std::string segments = [] {
    std::string out;
    for (int i = 0; i < (1 << 18); ++i) out += "/a";
    return out;
  }();
  const struct {
    std::string input;
    std::string href;
  } cases[] = {
      {"http:" + run + "h/", "http://h/"},
      {"http:" + run + "\\h/", "http://h/"},
      {"file:" + run + "x", "file:" + run + "x"},
      {"http://h" + segments + "?q#f", "http://h" + segments + "?q#f"},
      {"http://h/" + run, "http://h/" + run},
  };
  for (const auto& c : cases) {
    const ParsedUrl url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input.substr(0, 40);
    EXPECT_EQ(url->href(), c.href) << c.input.substr(0, 40);
  }
}

TEST(Url, OpaqueBaseTakesOnlyAFragment) {
  const Result<Url> base = parse_url("ume:deep-link?x#old");
  ASSERT_TRUE(base);
  const Result<Url> fragment = parse_url("#new", &*base);
  ASSERT_TRUE(fragment);
  EXPECT_EQ(fragment->href(), "ume:deep-link?x#new");
  EXPECT_TRUE(fragment->has_opaque_path());
  EXPECT_FALSE(parse_url("other", &*base));
  EXPECT_FALSE(parse_url("?q", &*base));
}

TEST(Url, IllFormedUtf8ReadsAsReplacementCharacters) {
  const struct {
    std::string_view input;
    std::string_view href;
  } cases[] = {
      {"http://h/a\xFF"
       "b\xE2\x98?\xC0#\xF0\x9F\x98",
       "http://h/a%EF%BF%BDb%EF%BF%BD?%EF%BF%BD#%EF%BF%BD"},
      // A tab or newline between broken bytes does not join them into U+2603.
      {"http://h/\xE2\t\x98\n\x83", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"http://h/?\xE2\x98\r\x83", "http://h/?%EF%BF%BD%EF%BF%BD"},
  };
  for (const auto& c : cases) {
    const Result<Url> url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
  EXPECT_FALSE(parse_url("http://a\xFF/"));
  EXPECT_FALSE(parse_url("http://\xE2\t\x98\x83/"));
}

// Sites use ASCII names whose "xn--" labels do not decode; only a name that
// also holds non-ASCII text goes through IDNA, which refuses them.
TEST(Url, AsciiDomainIsLowerCasedWhetherOrNotItsALabelsDecode) {
  const struct {
    std::string_view input;
    std::string_view href;
  } cases[] = {
      {"http://XN--A/", "http://xn--a/"},
      {"https://xn--abc-.Example.COM/", "https://xn--abc-.example.com/"},
      {"http://xn--nxasmq6b.com/", "http://xn--nxasmq6b.com/"},
      {"http://Xn--/", "http://xn--/"},
  };
  for (const auto& c : cases) {
    const Result<Url> url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
  EXPECT_FALSE(parse_url("http://\u00E9.xn--abc-/"));
  EXPECT_FALSE(parse_url("http://\u00E9.xn--ls8h-/"));
}

// Labels whose mapped form passes 256 bytes (ICU's answer is asked for again
// at its length) and 200 code points (ICU encodes them itself).
TEST(Url, LongUnicodeLabelsBecomeALabels) {
  for (const std::size_t count : {150, 200, 201}) {
    std::string label;
    for (std::size_t i = 0; i < count; ++i) label += "\u00DC";  // upper case: mapped to "ü"
    const Result<Url> url = parse_url("http://" + label + "/");
    ASSERT_TRUE(url) << count;
    EXPECT_EQ(url->host(), "xn--td" + std::string(count, 'a')) << count;
  }
}

TEST(UrlPunycode, EncodesWhatItDecodes) {
  const struct {
    std::u32string_view code_points;
    std::string_view encoded;
  } cases[] = {
      {U"b\u00FCcher", "bcher-kva"},         {U"m\u00FCnchen", "mnchen-3ya"}, {U"\u2603", "n3h"},
      {U"\u65E5\u672C\u8A9E", "wgv71a119e"}, {U"a-\U0001F600", "a--oo82a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_detail::punycode_encode(c.code_points), c.encoded) << c.encoded;
    EXPECT_EQ(url_detail::punycode_decode(c.encoded), c.code_points) << c.encoded;
  }
  EXPECT_TRUE(url_detail::punycode_encode(std::u32string(200, U'\u00FC')));
  EXPECT_FALSE(url_detail::punycode_encode(std::u32string(201, U'\u00FC')));
}

// Runs of plain bytes are read eight at a time: the ending byte and the bytes
// to encode are found wherever they fall in or after such a run.
TEST(UrlEncoding, EncodesUpToTheFirstEndingByte) {
  url_detail::ByteTable ends{};
  ends['/'] = ends['?'] = true;
  const struct {
    std::string_view text;
    std::string_view appended;
    std::size_t read;
  } cases[] = {
      {"", "", 0},
      {"/x", "", 0},
      {"abc", "abc", 3},
      {"a b/c d", "a%20b", 3},
      {"abcdefghijklmnop/q", "abcdefghijklmnop", 16},
      {"abcdefgh^ijklmnopq?r", "abcdefgh%5Eijklmnopq", 18},
      {"abcdefghijklm\xC3\xA9/", "abcdefghijklm%C3%A9", 15},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", 26},
  };
  for (const auto& c : cases) {
    std::string out = "kept";
    EXPECT_EQ(
        url_detail::append_percent_encoded_until(out, c.text, url_detail::EncodeSet::path, ends),
        c.read)
        << c.text;
    EXPECT_EQ(out, "kept" + std::string(c.appended)) << c.text;
  }
}

// The test reads eight bytes at a time, then the last ones as one word: the
// first byte that needs repair or removal is found at every place of every
// length, before another such byte in the same word.
TEST(UrlEncoding, PlainAsciiLengthEndsAtTheFirstByteThatNeedsWork) {
  for (std::size_t size = 0; size <= 17; ++size) {
    const std::string plain(size, '\x0E');
    EXPECT_EQ(url_detail::plain_ascii_length(plain), size);
    EXPECT_EQ(url_detail::plain_ascii_length(std::string(size, '\x7F')), size);
    for (std::size_t at = 0; at < size; ++at) {
      for (const char byte : {'\x00', '\t', '\n', '\r', '\x0D', '\x80', '\xFF'}) {
        for (const char later : {'\x0E', '\x00', '\x80'}) {
          std::string text = plain;
          text[at] = byte;
          if (at + 1 < size) text[at + 1] = later;
          EXPECT_EQ(url_detail::plain_ascii_length(text), at)
              << size << " " << at << " " << +byte << " " << +later;
        }
      }
    }
  }
}

}  // namespace
}  // namespace util
