// The control codes of DXF TEXT strings: every text written with its codes
// reads back as itself, percent signs and signs in any order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/dxftext.h"

namespace {

using namespace qzn;

// Every text of one to five characters out of the alphabet, to `check`.
template <class Check>
void ForEveryShortText(const std::vector<std::string>& alphabet, Check check) {
  std::vector<std::string> shorter = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> texts;
    for (const std::string& t : shorter)
      for (const std::string& c : alphabet) texts.push_back(t + c);
    for (const std::string& text : texts) check(text);
    shorter.swap(texts);
  }
}

// Every text of up to five characters out of percent signs, the letters of
// the codes in both cases, the three signs and a Chinese character.
TEST(DxfTextCodes, EveryTextWrittenReadsBackAsItself) {
  ForEveryShortText({"%", "d", "D", "u", "c", "°", "±", "Ø", "高"}, [](const std::string& text) {
    const std::string stored = EncodeDxfTextCodes(text);
    ASSERT_EQ(DecodeDxfTextCodes(stored), text) << "stored as " << stored;
    for (const char* sign : {"°", "±", "Ø"}) ASSERT_EQ(stored.find(sign), std::string::npos) << text;
  });
}

// Carets and control characters beside the codes: every text of up to
// five characters out of carets, the letters a caret makes a control code
// of, a blank, a tab, the codes' percent sign and letter and a Chinese
// character reads back as itself, and its string holds no caret but of the
// notation ("^ " or a control code) and no control character.
TEST(DxfTextCodes, CaretsWrittenReadBackAsThemselves) {
  ForEveryShortText({"^", " ", "J", "@", "\t", "%", "d", "高"}, [](const std::string& text) {
    const std::string stored = EncodeDxfCarets(EncodeDxfTextCodes(text));
    ASSERT_EQ(DecodeDxfTextCodes(DecodeDxfCarets(stored)), text) << "stored as " << stored;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      ASSERT_GE(static_cast<unsigned char>(stored[i]), 0x20u) << text;
      if (stored[i] == '^')
        ASSERT_TRUE(i + 1 < stored.size() && (stored[i + 1] == ' ' || stored[i + 1] == 'I')) << text;
    }
  });
}

// Names and texts in a file of code page 936: what the code page holds as
// it is; every other character as CAD's escape of its UTF-16 units in
// capital hex (an emoji as its surrogate pair); a backslash only where it
// would start an escape; a TEXT's string with its control codes first and
// its carets in DXF's caret notation (names, which CAD programs, ezdxf and
// OGR read as they stand, keep theirs).
TEST(DxfTextCodes, LettersTheCodePageLacksGoOutAsEscapes) {
  const struct {
    const char* text;
    const char* layer;   // DxfLayerName
    const char* string;  // DxfTextString
  } cases[] = {
      {"地图 A1 100°C ±0.5", "地图 A1 100°C ±0.5", "地图 A1 100%%dC %%p0.5"},
      {"España Ø20 ⌀5", "Espa\\U+00F1a \\U+00D820 \\U+23005", "Espa\\U+00F1a %%c20 \\U+23005"},
      {"Łódź 😀", "\\U+0141ód\\U+017A \\U+D83D\\U+DE00", "\\U+0141ód\\U+017A \\U+D83D\\U+DE00"},
      {"C:\\U+0041 \\m+5 a\\b \\", "C:\\U+005CU+0041 \\U+005Cm+5 a\\b \\", "C:\\U+005CU+0041 \\U+005Cm+5 a\\b \\"},
      {"two\nlines", "two lines", "two lines"},
      {"area m^2 x^Jy\tend^", "area m^2 x^Jy\tend^", "area m^ 2 x^ Jy^Iend^ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DxfLayerName(c.text), c.layer);
    EXPECT_EQ(DxfTextString(c.text), c.string);
  }
}

}  // namespace
