#include "ui/core/textwrap.h"

#include <cstdint>
#include <vector>

#include "platform/utf8.h"

namespace qzn {

namespace {

bool IsBlank(std::uint32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Marks that may not begin a line: they close what comes before them.
bool ClosesLine(std::uint32_t c) {
  switch (c) {
    case ',': case '.': case ';': case ':': case '?': case '!': case ')': case ']': case '}': case '%':
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0xFF01:
    case 0xFF09: case 0xFF3D: case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x3009: case 0x2019:
    case 0x201D: case 0x2026: case 0xFF05: case 0x00B0:
      return true;
    default:
      return false;
  }
}

// Marks that may not end a line: they open what comes after them.
bool OpensLine(std::uint32_t c) {
  switch (c) {
    case '(': case '[': case '{': case 0xFF08: case 0xFF3B: case 0x300A: case 0x300C: case 0x300E:
    case 0x3010: case 0x3008: case 0x2018: case 0x201C:
      return true;
    default:
      return false;
  }
}

struct Piece {
  std::size_t begin = 0, end = 0;  // bytes of the piece, its trailing blanks included
  std::size_t inkEnd = 0;          // bytes up to its trailing blanks
};

// The pieces of one line between which it may break.
std::vector<Piece> Pieces(std::string_view line) {
  std::vector<Piece> pieces;
  bool glueNext = false;  // the last piece ended with an opening mark
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = i;
    std::uint32_t c = NextCodePoint(line, i);
    if (IsWide(c) && !IsBlank(c)) {
      // One Chinese character, with the closing marks after it.
    } else if (!IsBlank(c)) {
      // A word: up to a blank or a Chinese character.
      for (std::size_t k = i; k < line.size();) {
        const std::uint32_t d = NextCodePoint(line, k);
        if (IsBlank(d) || (IsWide(d) && !ClosesLine(d) && !OpensLine(d))) break;
        c = d;
        i = k;
      }
    }
    for (std::size_t k = i; k < line.size();) {
      const std::uint32_t d = NextCodePoint(line, k);
      if (!ClosesLine(d)) break;
      c = d;
      i = k;
    }
    const std::size_t ink = i;
    for (std::size_t k = i; k < line.size();) {
      if (!IsBlank(NextCodePoint(line, k))) break;
      i = k;
    }
    const bool opens = OpensLine(c) && ink == i;
    if (glueNext && !pieces.empty()) {
      pieces.back().end = i;
      pieces.back().inkEnd = ink;
    } else {
      pieces.push_back({start, i, ink});
    }
    glueNext = opens;
  }
  return pieces;
}

}  // namespace

std::string WrapText(std::string_view utf8, double maxWidth, const std::function<double(std::string_view)>& width) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 16);
  std::size_t lineStart = 0;
  for (;;) {
    const std::size_t lineEnd = std::min(utf8.find('\n', lineStart), utf8.size());
    const std::string_view line = utf8.substr(lineStart, lineEnd - lineStart);
    std::size_t from = 0;  // start of the output line being filled, in `line`
    double used = 0.0;     // its width up to the end of the last piece's ink
    double pending = 0.0;  // the blanks after the last piece
    std::size_t lastInk = 0;
    auto breakLine = [&](std::size_t next) {
      out.append(line.substr(from, lastInk - from));
      out += '\n';
      from = next;
      used = pending = 0.0;
    };
    for (const Piece& p : Pieces(line)) {
      const double ink = width(line.substr(p.begin, p.inkEnd - p.begin));
      if (p.begin > from && used + pending + ink > maxWidth) breakLine(p.begin);
      if (p.begin == from && ink > maxWidth) {
        // Wider than a line on its own: as many characters a line as fit.
        std::size_t i = p.begin, cut = p.begin;
        while (i < p.inkEnd) {
          std::size_t k = i;
          NextCodePoint(line, k);
          if (i > cut && width(line.substr(cut, k - cut)) > maxWidth) {
            out.append(line.substr(cut, i - cut));
            out += '\n';
            cut = i;
          }
          i = k;
        }
        from = cut;
        used = width(line.substr(cut, p.inkEnd - cut));
      } else {
        used += pending + ink;
      }
      lastInk = p.inkEnd;
      pending = width(line.substr(p.inkEnd, p.end - p.inkEnd));
    }
    out.append(line.substr(from, (from < lastInk ? lastInk : from) - from));
    if (lineEnd >= utf8.size()) break;
    out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

}  // namespace qzn
