// The control codes of DXF TEXT strings: every text written with its codes
// reads back as itself, percent signs and signs in any order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/dxftext.h"

namespace {

using namespace qzn;

// Every text of up to five characters out of percent signs, the letters of
// the codes in both cases, the three signs and a Chinese character.
TEST(DxfTextCodes, EveryTextWrittenReadsBackAsItself) {
  const std::vector<std::string> alphabet = {"%", "d", "D", "u", "c", "°", "±", "Ø", "高"};
  std::vector<std::string> shorter = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> texts;
    for (const std::string& t : shorter)
      for (const std::string& c : alphabet) texts.push_back(t + c);
    for (const std::string& text : texts) {
      const std::string stored = EncodeDxfTextCodes(text);
      ASSERT_EQ(DecodeDxfTextCodes(stored), text) << "stored as " << stored;
      for (const char* sign : {"°", "±", "Ø"}) ASSERT_EQ(stored.find(sign), std::string::npos) << text;
    }
    shorter.swap(texts);
  }
}

// Names and texts in a file of code page 936: what the code page holds as
// it is; every other character as CAD's escape of its UTF-16 units in
// capital hex (an emoji as its surrogate pair); a backslash only where it
// would start an escape; a TEXT's string with its control codes first.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DxfLayerName(c.text), c.layer);
    EXPECT_EQ(DxfTextString(c.text), c.string);
  }
}

}  // namespace
