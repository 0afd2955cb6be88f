#pragma once
// Code points of UTF-8 texts, for the code that measures or breaks them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qzn {

// The next code point of a UTF-8 text from byte i, i moved past it; a byte
// that starts no character is U+FFFD and moves i by one.
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i);

// The UTF-16 units of a code point into units: one, or beyond U+FFFF the
// pair of surrogates; the count is returned. A surrogate or a value beyond
// U+10FFFF, which no text holds, is U+FFFD.
int Utf16Units(std::uint32_t cp, std::uint16_t (&units)[2]);

// Whether a code point is set a full em wide: the CJK ideographs, kana,
// hangul and the full-width forms and punctuation.
bool IsWide(std::uint32_t c);

}  // namespace qzn
