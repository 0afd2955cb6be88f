/*
 * Converts note texts and layer names to and from the forms a DXF TEXT string or layer name stores
 * them in. There are three layers: percent codes for three signs and the style switches, caret
 * notation for control characters, and "\U+XXXX" escapes for characters the code page lacks. The
 * encoders and decoders of percent codes share one sign table. DxfTextString applies the layers in
 * a fixed order: one line, then percent codes, then carets, then escapes. Layer names take only
 * the flattening and the escapes.
 */
#include "model/dxftext.h"

#include <cstdio>

#include "model/helpers.h"
#include "platform/textfile.h"
#include "platform/utf8.h"

namespace qzn {

namespace {

// The signs with a code of their own, by the code's letter.
struct Sign {
  // letter is the character after "%%"; utf8 is matched two bytes at a time by SignAt, so every
  // entry must be exactly two bytes long.
  char letter;
  const char* utf8;
};
constexpr Sign kSigns[] = {{'d', "\xC2\xB0"}, {'p', "\xC2\xB1"}, {'c', "\xC3\x98"}};

// Only ASCII letters change, so the bytes of a multi-byte UTF-8 character pass through untouched.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sign that begins text[at], or null.
const Sign* SignAt(std::string_view text, std::size_t at) {
  // Near the end of the text, substr yields fewer than two bytes, so no sign matches.
  for (const Sign& s : kSigns)
    if (text.substr(at, 2) == s.utf8) return &s;
  return nullptr;
}

void AppendUnitEscape(std::string& out, std::uint32_t unit) {
  // "%04X" gives at least four capital hex digits, e.g. 0x5C becomes "\U+005C", which fits the
  // buffer.
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(unit));
  out += escape;
}

// Whether the backslash at text[at] would be read as the start of an escape.
bool StartsEscape(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size() || text[at + 2] != '+') return false;
  const char c = LowerAscii(text[at + 1]);
  return c == 'u' || c == 'm';
}

}  // namespace

std::string DecodeDxfTextCodes(std::string_view stored) {
  // Nothing to decode without "%%", so the text is returned as a copy.
  if (stored.find("%%") == std::string_view::npos) return std::string(stored);
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size();) {
    // A "%%" at the very end has no code letter and is copied as it stands.
    if (stored.substr(i, 2) == "%%" && i + 2 < stored.size()) {
      const char code = LowerAscii(stored[i + 2]);
      const Sign* sign = nullptr;
      for (const Sign& s : kSigns)
        if (s.letter == code) sign = &s;
      // Each code takes three characters and the switches add nothing. For example, "%%c20" yields
      // the diameter sign then "20". A "%%x" is no code: its first '%' is copied, and the scan
      // resumes at the second.
      if (sign || code == '%' || code == 'u' || code == 'o' || code == 'k') {
        if (sign) out += sign->utf8;
        if (code == '%') out += '%';
        i += 3;
        continue;
      }
    }
    out += stored[i++];
  }
  return out;
}

std::string EncodeDxfTextCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const Sign* sign = SignAt(text, i)) {
      out += "%%";
      out += sign->letter;
      i += 2;
      continue;
    }
    // What follows a percent sign starts with one too: "%%%" keeps it a
    // percent sign of its own.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '%' || SignAt(text, i + 1)))
      out += "%%%";
    else
      out += text[i];
    // One character is taken whichever branch ran. For "5%%", the first '%' becomes "%%%" and the
    // last is copied, giving "5%%%%", which decodes back to "5%%".
    ++i;
  }
  return out;
}

std::string EncodeDxfCarets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '^') {
      out += "^ ";
    } else if (u >= 1 && u < 0x20) {
      out += '^';
      out += static_cast<char>(u + '@');
    } else {
      out += c;
    }
  }
  return out;
}

std::string DecodeDxfCarets(std::string_view stored) {
  if (stored.find('^') == std::string_view::npos) return std::string(stored);
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    if (c == '^' && i + 1 < stored.size()) {
      const char next = stored[i + 1];
      // "^@" is excluded because next must be above '@', and a lowercase letter lies above '_', so
      // "m^2" and "^m" stay as written.
      if (next == ' ' || (next > '@' && next <= '_')) {
        out += next == ' ' ? '^' : static_cast<char>(next - '@');
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string EscapeDxfLetters(std::string_view utf8) {
  // A copy is returned when there is no backslash and GbkHolds accepts the whole text.
  if (utf8.find('\\') == std::string_view::npos && GbkHolds(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size() + 16);
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    // NextCodePoint advances i past one character; character is exactly the bytes it consumed.
    const std::uint32_t c = NextCodePoint(utf8, i);
    const std::string_view character = utf8.substr(start, i - start);
    if (c == '\\' && StartsEscape(utf8, start)) {
      AppendUnitEscape(out, c);
    } else if (c < 0x80 || GbkHolds(character)) {
      out += character;
    } else {
      std::uint16_t units[2];
      // Utf16Units fills one unit, or two surrogates for a code point beyond U+FFFF, and n says
      // how many.
      const int n = Utf16Units(c, units);
      for (int k = 0; k < n; ++k) AppendUnitEscape(out, units[k]);
    }
  }
  return out;
}

std::string DxfTextString(std::string_view text) {
  return EscapeDxfLetters(EncodeDxfCarets(EncodeDxfTextCodes(OneLineText(std::string(text)))));
}

std::string DxfLayerName(std::string_view name) { return EscapeDxfLetters(OneLineText(std::string(name))); }

}  // namespace qzn
