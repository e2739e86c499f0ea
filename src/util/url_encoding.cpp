#include "util/url_encoding.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "util/utf8_sequence.hpp"

namespace util::url_detail {
namespace {

constexpr std::string_view extra_bytes(EncodeSet set) {
  switch (set) {
    case EncodeSet::c0_control:
      return "";
    case EncodeSet::fragment:
      return " \"<>`";
    case EncodeSet::query:
      return " \"#<>";
    case EncodeSet::special_query:
      return " \"#<>'";
    case EncodeSet::path:
      return " \"#<>?^`{}";
    case EncodeSet::userinfo:
      return " \"#<>?`{}/:;=@[\\]^|";
  }
  return "";
}

constexpr ByteTable make_table(EncodeSet set) {
  ByteTable table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = byte < 0x20 || byte > 0x7E;
  for (char c : extra_bytes(set)) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<ByteTable, 6> tables = {
    make_table(EncodeSet::c0_control), make_table(EncodeSet::fragment),
    make_table(EncodeSet::query),      make_table(EncodeSet::special_query),
    make_table(EncodeSet::path),       make_table(EncodeSet::userinfo)};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::uint64_t high_bits = 0x8080808080808080u;

std::uint64_t word_at(std::string_view text, std::size_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, text.data() + at, sizeof word);
  return word;
}

// Where the run of bytes that `stops` lets pass (answers 0), from `at`,
// ends: eight bytes are tested at once while they all pass, as in most text.
template <class Stops>
std::size_t plain_run_end(Stops stops, std::string_view text, std::size_t at) {
  const auto stops_at = [&](std::size_t i) -> unsigned {
    return stops(static_cast<unsigned char>(text[i]));
  };
  while (at + 8 <= text.size() &&
         !(stops_at(at) | stops_at(at + 1) | stops_at(at + 2) | stops_at(at + 3) |
           stops_at(at + 4) | stops_at(at + 5) | stops_at(at + 6) | stops_at(at + 7))) {
    at += 8;
  }
  while (at < text.size() && !stops_at(at)) ++at;
  return at;
}

// Appends `text` up to the first byte that `ends` marks, percent-encoding the
// bytes in `table`; answers how many bytes were read.
template <class Ends>
std::size_t append_encoded(std::string& out, std::string_view text, const ByteTable& table,
                           Ends ends) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const auto stops = [&](unsigned char byte) -> unsigned {
    return static_cast<unsigned>(table[byte]) | static_cast<unsigned>(ends(byte));
  };
  for (std::size_t start = 0;;) {
    const std::size_t end = plain_run_end(stops, text, start);
    out.append(text, start, end - start);
    if (end == text.size()) return end;
    const auto byte = static_cast<unsigned char>(text[end]);
    if (ends(byte)) return end;
    const char escaped[] = {'%', digits[byte >> 4], digits[byte & 0xF]};
    out.append(escaped, 3);
    start = end + 1;
  }
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return tables[static_cast<std::size_t>(set)][byte];
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  append_encoded(out, text, tables[static_cast<std::size_t>(set)],
                 [](unsigned char) { return false; });
}

std::size_t append_percent_encoded_until(std::string& out, std::string_view text, EncodeSet set,
                                         const ByteTable& ends) {
  return append_encoded(out, text, tables[static_cast<std::size_t>(set)],
                        [&](unsigned char byte) { return ends[byte]; });
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t subpart = 0;
  for (std::size_t i = 0; i < text.size();) {
    // ASCII, the common case, eight bytes at a time.
    if (i + sizeof(std::uint64_t) <= text.size() && (word_at(text, i) & high_bits) == 0) {
      i += sizeof(std::uint64_t);
      continue;
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, i, &subpart);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t subpart = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i, &subpart);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      i += subpart;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

std::size_t plain_ascii_length(std::string_view text) {
  static_assert(std::endian::native == std::endian::little, "the first byte is a word's lowest");
  constexpr std::uint64_t every_byte_0e = 0x0E0E0E0E0E0E0E0Eu;
  // The high bit of every byte that is not ASCII or is below 0x0E (which
  // borrows in the subtraction). A borrow only marks bytes above one that is
  // marked itself, so the lowest mark is exact.
  const auto marks = [](std::uint64_t word) {
    return (word | ((word - every_byte_0e) & ~word)) & high_bits;
  };
  const auto first_marked = [](std::uint64_t marked) {
    return static_cast<std::size_t>(std::countr_zero(marked)) / 8;
  };
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    if (const std::uint64_t marked = marks(word_at(text, i))) return i + first_marked(marked);
  }
  if (i == text.size()) return i;
  // The last bytes as one word too, after spaces (which pass) or overlapping
  // bytes already passed: a loop over them would branch unpredictably.
  std::uint64_t last = 0x2020202020202020u;
  std::size_t last_at = 0;
  if (text.size() >= sizeof last) {
    last_at = text.size() - sizeof last;
    last = word_at(text, last_at);
  } else {
    std::memcpy(&last, text.data(), text.size());
  }
  const std::uint64_t marked = marks(last);
  return marked != 0 ? last_at + first_marked(marked) : text.size();
}

}  // namespace util::url_detail
