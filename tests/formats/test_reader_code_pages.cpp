// The code pages the DXF and MIF readers take ($DWGCODEPAGE names, MapInfo
// Charset names), letter for letter as the iconv command line converts
// them: names ending in every letter of the code page's upper half, after
// every other letter, whole (code pages 1255 and 1258 hold a letter back in
// case a combining mark follows; it must come out at the end of a name and
// before a byte that cannot be converted).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/dxfreader.h"
#include "formats/mifreader.h"
#include "platform/textfile.h"
#include "tests/support/testutil.h"

namespace {

using namespace qzn;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The iconv command line over the lines in the code page: its exit status,
// the UTF-8 lines out.
int IconvLines(const qzntest::TempDir& dir, const std::string& charset, const std::vector<std::string>& lines,
               bool omitInvalid, std::vector<std::string>& out) {
  const std::string in = dir.file("names.txt");
  qzntest::WriteFileText(in, JoinLines(lines));
  std::string text;
  const int rc = qzntest::RunCommand(std::string("iconv ") + (omitInvalid ? "-c " : "") + "-f '" + charset +
                                         "' -t UTF-8 '" + in + "' 2>/dev/null",
                                     &text);
  out = SplitLines(text);
  return rc;
}

// The iconv name of every code page the readers take, each once.
std::vector<std::string> ReaderCodePages() {
  std::vector<std::string> pages;
  auto add = [&](std::string charset) {
    if (charset.empty()) charset = "CP936";  // what the readers fall back to
    for (const std::string& p : pages)
      if (p == charset) return;
    pages.push_back(charset);
  };
  for (int n : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1361})
    add(DxfCodePageCharset("ANSI_" + std::to_string(n)));
  for (const char* name : {"Neutral", "UTF-8", "WindowsLatin1", "WindowsLatin2", "WindowsCyrillic", "WindowsGreek",
                           "WindowsTurkish", "WindowsHebrew", "WindowsArabic", "WindowsBalticRim",
                           "WindowsVietnamese", "WindowsThai", "WindowsJapanese", "WindowsKorean",
                           "WindowsTradChinese", "WindowsSimpChinese"})
    add(MifCharsetCodePage(name));
  for (int n : {437, 850, 852, 855, 857, 860, 861, 863, 864, 865, 866, 869})
    add(MifCharsetCodePage("CodePage" + std::to_string(n)));
  for (int n = 1; n <= 16; ++n)
    if (n != 12) add(MifCharsetCodePage("ISO8859_" + std::to_string(n)));
  return pages;
}

TEST(ReaderCodePages, EveryLetterAsIconvConvertsIt) {
  QZN_REQUIRE_PROGRAM("iconv");
  qzntest::TempDir dir;
  const std::vector<std::string> pages = ReaderCodePages();
  EXPECT_GE(pages.size(), 40u);
  for (const std::string& charset : pages) {
    SCOPED_TRACE(charset);
    CTextDecoder decoder(charset);
    // The bytes of the upper half that are a letter of their own: iconv
    // drops the others (-c).
    std::vector<std::string> singles;
    for (int b = 0x80; b <= 0xFF; ++b) singles.push_back("x" + std::string(1, static_cast<char>(b)));
    std::vector<std::string> converted;
    IconvLines(dir, charset, singles, true, converted);
    ASSERT_EQ(converted.size(), singles.size());
    std::vector<std::string> letters, unmapped;
    for (std::size_t i = 0; i < singles.size(); ++i)
      (converted[i] != "x" ? letters : unmapped).push_back(singles[i].substr(1));
    // Letters of two bytes (lead bytes of the double-byte code pages, UTF-8
    // sequences); the names below are all checked by iconv itself.
    for (const std::string& lead : unmapped)
      for (int t = 0x40; t <= 0xFE; ++t) {
        const std::string pair = lead + static_cast<char>(t);
        bool ok = false;
        decoder.ToUtf8(pair, &ok);
        if (ok) letters.push_back(pair);
      }
    ASSERT_FALSE(letters.empty());

    // Every letter at the end of a name after an ASCII letter, and every
    // single-byte letter after every other.
    std::vector<std::string> names;
    std::vector<std::string> shortLetters;
    for (const std::string& l : letters)
      if (l.size() == 1) shortLetters.push_back(l);
    for (const std::string& last : letters) {
      names.push_back("x" + last);
      if (last.size() == 1)
        for (const std::string& before : shortLetters) names.push_back("x" + before + last);
    }
    std::vector<std::string> expected;
    ASSERT_EQ(IconvLines(dir, charset, names, false, expected), 0);
    ASSERT_EQ(expected.size(), names.size());
    int wrong = 0;
    for (std::size_t i = 0; i < names.size() && wrong < 10; ++i) {
      bool ok = false;
      const std::string got = decoder.ToUtf8(names[i], &ok);
      if (got != expected[i] || !ok) {
        ++wrong;
        ADD_FAILURE() << qzntest::Hex(std::vector<std::uint8_t>(names[i].begin(), names[i].end())) << ": " << got
                      << " where iconv gives " << expected[i];
      }
    }

    // A byte that is no letter after each letter: the letter, '?' for the
    // byte, then the rest.
    const bool singleByte = letters.size() == shortLetters.size();
    if (!singleByte || unmapped.empty()) continue;
    std::vector<std::string> heads;
    for (const std::string& l : shortLetters) heads.push_back("x" + l);
    ASSERT_EQ(IconvLines(dir, charset, heads, false, expected), 0);
    for (std::size_t i = 0; i < heads.size(); ++i) {
      bool ok = true;
      EXPECT_EQ(decoder.ToUtf8(heads[i] + unmapped[0] + "z", &ok), expected[i] + "?z");
      EXPECT_FALSE(ok);
    }
  }
}

}  // namespace
