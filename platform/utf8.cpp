/*
 * Decodes UTF-8 one code point at a time, encodes code points as UTF-16 and tells which ones are
 * set a full em wide.
 */
#include "platform/utf8.h"

namespace qzn {

std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: below 0x80 one byte, 0x80–0xBF a stray continuation (0, so
  // invalid), then two, three or four bytes.
  const std::size_t length = b < 0x80 ? 1 : b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 0;
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits, e.g. E4 B8 AD: 0x4, then 0x138, then 0x4E2D.
  std::uint32_t c = length == 1 ? b : b & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      // A malformed sequence advances one byte only, so the bytes after it are decoded anew.
      ++i;
      return 0xFFFD;
    }
    c = c << 6 | (t & 0x3Fu);
  }
  i += length;
  return c;
}

int Utf16Units(std::uint32_t cp, std::uint16_t (&units)[2]) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
  if (cp < 0x10000) {
    units[0] = static_cast<std::uint16_t>(cp);
    return 1;
  }
  // E.g. U+1F600: 0xF600 gives 0xD83D and 0xDE00.
  cp -= 0x10000;
  units[0] = static_cast<std::uint16_t>(0xD800 + (cp >> 10));
  units[1] = static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

bool IsWide(std::uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

}  // namespace qzn
