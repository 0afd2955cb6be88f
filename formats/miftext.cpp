/*
 * Encodes and decodes the quoted string of a MIF TEXT object. MifTextString writes the text on one
 * line with its backslashes doubled, twice when it holds "\n", so both read steps restore it.
 * ReadMifTextString undoes the two steps in order. MifTextNeedsUtf8 compares backslash counts
 * before and after conversion to code page 936.
 */
#include "formats/miftext.h"

#include "model/helpers.h"
#include "platform/textfile.h"

namespace qzn {

namespace {

bool HoldsEscapedLineBreak(std::string_view s) { return s.find("\\n") != std::string_view::npos; }

// C:\new becomes C:\\new here; the second read step turns that back into C:\new.
std::string DoubledBackslashes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (const char c : s) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string MifTextString(std::string_view text) {
  std::string s = OneLineText(std::string(text));
  // Read twice, the second time only when it holds "\n" after the first.
  if (HoldsEscapedLineBreak(s)) s = DoubledBackslashes(s);
  // The first read step's escapes: each backslash and quote doubled, so C:\new ends as
  // "C:\\\\new".
  std::string out = "\"";
  out.reserve(s.size() + 8);
  for (const char c : s) {
    if (c == '\\' || c == '"') out += c;
    out += c;
  }
  return out + "\"";
}

bool MifTextNeedsUtf8(std::string_view text) {
  std::size_t backslashes = 0;
  // A character whose code page 936 bytes hold a trail byte 0x5C adds a backslash, so the counts
  // differ.
  for (const char c : text) backslashes += c == '\\' ? 1 : 0;
  std::size_t stored = 0;
  for (const char c : Utf8ToGbk(text)) stored += c == '\\' ? 1 : 0;
  return stored != backslashes;
}

bool ReadMifTextString(std::string_view line, std::string& stored) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return false;
  std::string s;
  for (std::size_t i = open + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) {
      s += line[++i];
      continue;
    }
    // A lone quote ends the string; without one, the string runs to the end of the line.
    if (c == '"') {
      if (i + 1 < line.size() && line[i + 1] == '"') {
        s += '"';
        ++i;
        continue;
      }
      break;
    }
    s += c;
  }
  // The second step runs only when a backslash stands before an "n".
  if (!HoldsEscapedLineBreak(s)) {
    stored = std::move(s);
    return true;
  }
  stored.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
      stored += s[i + 1] == 'n' ? '\n' : '\\';
      ++i;
      continue;
    }
    stored += s[i];
  }
  return true;
}

}  // namespace qzn
