#include "model/dxftext.h"

namespace qzn {

namespace {

// The signs with a code of their own, by the code's letter.
struct Sign {
  char letter;
  const char* utf8;
};
constexpr Sign kSigns[] = {{'d', "\xC2\xB0"}, {'p', "\xC2\xB1"}, {'c', "\xC3\x98"}};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sign that begins text[at], or null.
const Sign* SignAt(std::string_view text, std::size_t at) {
  for (const Sign& s : kSigns)
    if (text.substr(at, 2) == s.utf8) return &s;
  return nullptr;
}

}  // namespace

std::string DecodeDxfTextCodes(std::string_view stored) {
  if (stored.find("%%") == std::string_view::npos) return std::string(stored);
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size();) {
    if (stored.substr(i, 2) == "%%" && i + 2 < stored.size()) {
      const char code = LowerAscii(stored[i + 2]);
      const Sign* sign = nullptr;
      for (const Sign& s : kSigns)
        if (s.letter == code) sign = &s;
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
    ++i;
  }
  return out;
}

}  // namespace qzn
