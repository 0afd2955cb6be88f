/*
 * Splits a typed search into words, turns a help page's HTML into plain text, and tests that text
 * for one word. HelpPageSearchText and HelpPageHolds both pass their text through OneBlankBetween,
 * so a page and a word are shaped the same way: runs of blanks become one blank, with a blank at
 * each end. A whole-word match is then a plain find of " word " in the page text. Page text is
 * built once per page and searched for each word.
 */
#include "ui/core/helpsearch.h"

#include <algorithm>

#include "platform/textfile.h"

namespace qzn {

namespace {

bool LatinWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One blank between words, and one before and after the text.
std::string OneBlankBetween(std::string_view s) {
  // Starting with a blank gives the leading blank and means out is never empty, so back() always
  // has a character to test.
  std::string out = " ";
  for (char c : s) {
    if (IsBlank(c)) {
      if (out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  // Input of only blanks yields " ", which HelpPageHolds reads as no word.
  if (out.back() != ' ') out += ' ';
  return out;
}

}  // namespace

std::vector<std::string> HelpSearchWords(std::string_view typed) {
  std::vector<std::string> words;
  std::string word;
  auto finish = [&] {
    // Empty words are skipped and a repeated word is kept only the first time.
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    word.clear();
  };
  constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  // 0 nothing yet, 1 a Latin letter or digit, 2 other ASCII, 3 beyond ASCII.
  int previous = 0;
  for (std::size_t i = 0; i < typed.size();) {
    const auto c = static_cast<unsigned char>(typed[i]);
    // An ASCII blank is skipped as one byte and the ideographic space as its three.
    if (IsBlank(c) || typed.substr(i, 3) == kIdeographicSpace) {
      finish();
      previous = 0;
      i += c < 0x80 ? 1 : 3;
      continue;
    }
    std::size_t length = 1;
    if (c >= 0xF0)
      length = 4;
    else if (c >= 0xE0)
      length = 3;
    else if (c >= 0xC0)
      length = 2;
    // A multi-byte character cut short at the end of the text is taken as far as it goes.
    length = std::min(length, typed.size() - i);
    const int kind = c >= 0x80 ? 3 : LatinWordChar(c) ? 1 : 2;
    // Only a Latin/non-ASCII boundary cuts a word, so "导入DXF" gives "导入" and "DXF". Other ASCII
    // (kind 2) joins either side, so "C++" stays whole.
    if ((previous == 1 && kind == 3) || (previous == 3 && kind == 1)) finish();
    word.append(typed.substr(i, length));
    previous = kind;
    i += length;
  }
  finish();
  return words;
}

std::string HelpPageSearchText(std::string_view html) {
  static constexpr struct {
    std::string_view name, text;
  } kEntities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
  std::string text;
  text.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    const char c = html[i];
    // A tag opens with '<' and a name, '/' or '!'; a '<' before a blank is
    // text.
    if (c == '<' && i + 1 < html.size() && !IsBlank(html[i + 1])) {
      const std::size_t end = html.find('>', i + 1);
      // A '<' with no closing '>' ends the page text there.
      if (end == std::string_view::npos) break;
      // Each tag becomes a blank, so words in neighbouring elements do not run together.
      text += ' ';
      i = end + 1;
      continue;
    }
    if (c == '&') {
      bool entity = false;
      // Only these five entities are replaced; any other '&' is copied as it stands.
      for (const auto& e : kEntities)
        if (html.substr(i, e.name.size()) == e.name) {
          text += e.text;
          i += e.name.size();
          entity = true;
          break;
        }
      if (entity) continue;
    }
    text += c;
    ++i;
  }
  return OneBlankBetween(text);
}

bool HelpPageHolds(std::string_view pageText, std::string_view word, bool caseSensitive, bool wholeWords) {
  std::string look = OneBlankBetween(word);
  if (look == " ") return false;
  // Without wholeWords the padding blanks are cut off, so "port" is found inside " export ".
  if (!wholeWords) look = look.substr(1, look.size() - 2);
  if (caseSensitive) return pageText.find(look) != std::string_view::npos;
  return Lower(std::string(pageText)).find(Lower(look)) != std::string::npos;
}

}  // namespace qzn
