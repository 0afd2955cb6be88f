#include "ui/core/helpsearch.h"

#include <algorithm>

namespace qzn {

namespace {

bool LatinWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::vector<std::string> HelpSearchWords(std::string_view typed) {
  std::vector<std::string> words;
  std::string word;
  auto finish = [&] {
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    word.clear();
  };
  constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  // 0 nothing yet, 1 a Latin letter or digit, 2 other ASCII, 3 beyond ASCII.
  int previous = 0;
  for (std::size_t i = 0; i < typed.size();) {
    const auto c = static_cast<unsigned char>(typed[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || typed.substr(i, 3) == kIdeographicSpace) {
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
    length = std::min(length, typed.size() - i);
    const int kind = c >= 0x80 ? 3 : LatinWordChar(c) ? 1 : 2;
    if ((previous == 1 && kind == 3) || (previous == 3 && kind == 1)) finish();
    word.append(typed.substr(i, length));
    previous = kind;
    i += length;
  }
  finish();
  return words;
}

}  // namespace qzn
