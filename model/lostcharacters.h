// The texts a writer puts into a file of code page 936 that lose characters
// there (they go out as '?'): the code page has no ñ, Ł, ⌀ or emoji, and a
// file that silently holds '?' for them would pass for a good one. Writers
// that cannot carry such characters another way tell the user which texts
// lose which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qzn {

class CLostCharacters {
 public:
  // Notes the text when code page 936 does not hold one of its characters.
  void Check(const std::string& text);
  // Notes a text that loses what `lost` says (shown after it as it is): the
  // part of a label a field cuts off, for one.
  void Add(const std::string& text, std::string lost);
  bool Any() const { return m_count > 0; }
  // Under the heading, a line a text that loses characters with what it
  // loses (the first ten texts, then how many more).
  std::string Message(const char* heading) const;
  // Shows the message as a warning (the file was written); nothing when no
  // text loses a character.
  void Report(const char* heading) const;

 private:
  static constexpr std::size_t kShown = 10;
  struct Loss {
    std::string text, lost;
  };
  std::vector<Loss> m_shown;
  std::int64_t m_count = 0;
};

}  // namespace qzn
