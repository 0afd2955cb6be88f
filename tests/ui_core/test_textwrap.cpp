// Long messages broken into lines as the desktop's message box breaks them:
// at blanks, between Chinese characters, never before a closing mark or
// after an opening one, a word too long for a line broken where it must.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/utf8.h"
#include "ui/core/textwrap.h"

using namespace qzn;

namespace {

// A Latin letter one unit wide, a Chinese character two.
double Units(std::string_view s) {
  double w = 0.0;
  for (std::size_t i = 0; i < s.size();) w += IsWide(NextCodePoint(s, i)) ? 2.0 : 1.0;
  return w;
}

// The text without its blanks, which a break may take.
std::string WithoutBlanks(std::string_view s) {
  std::string bare;
  for (const char c : s)
    if (c != ' ') bare += c;
  return bare;
}

}  // namespace

TEST(WrapText, LinesBreakWhereTheDesktopBreaksThem) {
  const struct {
    const char* text;
    double width;
    const char* lines;
  } cases[] = {
      {"短消息", 20, "短消息"},
      {"", 10, ""},
      // Between any two Chinese characters.
      {"在进行批量矢量化之前选择", 8, "在进行批\n量矢量化\n之前选择"},
      // At blanks, which the break takes.
      {"open the scan now", 9, "open the\nscan now"},
      {"one  two", 4, "one\ntwo"},
      // A tab and the ideographic space are blanks too.
      {"one\ttwo", 4, "one\ntwo"},
      {"甲乙\u3000丙丁", 4, "甲乙\n丙丁"},
      // A closing mark stays with what it closes, the two going to the
      // next line together; an opening one with what it opens.
      {"甲乙。丙丁", 4, "甲\n乙。\n丙丁"},
      {"甲乙，丙丁。", 6, "甲乙，\n丙丁。"},
      {"甲（乙丙）", 4, "甲\n（乙\n丙）"},
      {"word, next", 5, "word,\nnext"},
      // Chinese beside Latin: a word stays whole.
      {"仅支持DXF格式", 6, "仅支持\nDXF格\n式"},
      // A word longer than a line, broken where it must.
      {"文件: /a/very/long/path", 8, "文件:\n/a/very/\nlong/pat\nh"},
      // The text's own breaks stay, blank lines too.
      {"第一行\n\n第二行", 20, "第一行\n\n第二行"},
      {"甲乙丙丁\n戊", 4, "甲乙\n丙丁\n戊"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrapText(c.text, c.width, Units), c.lines) << c.text << " in " << c.width;
}

TEST(WrapText, NoLineIsWiderThanAskedAndNothingIsLost) {
  const std::string text =
      "在进行批量矢量化之前选择一个列表中的图像文件。这个操作仅支持二进制和灰度图像。产生的矢量数据将保存到文件名相同但扩展名不同"
      "的文件中。 处理状况请检查输出记录文件。Use the script editor (编辑脚本) to define what is done with each file.";
  for (const double width : {12.0, 30.0, 80.0}) {
    const std::string wrapped = WrapText(text, width, Units);
    std::string joined, line;
    for (std::size_t i = 0; i <= wrapped.size(); ++i) {
      if (i == wrapped.size() || wrapped[i] == '\n') {
        EXPECT_LE(Units(line), width) << line;
        joined += line;
        line.clear();
      } else {
        line += wrapped[i];
      }
    }
    EXPECT_EQ(WithoutBlanks(joined), WithoutBlanks(text)) << "width " << width;
  }
}
