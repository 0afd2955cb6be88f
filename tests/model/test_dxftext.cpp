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

}  // namespace
