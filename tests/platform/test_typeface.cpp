// The typeface: the font files it is set in, whatever the user's locale, and
// its measures without any font file.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "platform/typeface.h"
#include "tests/support/testutil.h"
#include "tests/support/typeface_scope.h"

using namespace qzn;

// Under zh_CN.UTF-8 fontconfig's sans-serif for English is the Chinese face
// (its Latin letters run about a tenth narrower): a note's box would change
// its length with the user's locale. The faces are the same in the C locale
// and under zh_CN: DejaVu Sans first, then Noto Sans CJK SC. In a process of
// its own, which takes its locale from the environment as the window does.
TEST(Typeface, TheFacesAreTheSameWhateverTheLocale) {
  const std::vector<TypefaceFile> files = FindTypefaceFiles();
  QZN_REQUIRE_ORACLE(files.size() >= 2 && files[0].path.ends_with("DejaVuSans.ttf") &&
                         files[1].path.ends_with("NotoSansCJK-Regular.ttc"),
                     "fonts-dejavu-core and fonts-noto-cjk");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("LANG", "zh_CN.UTF-8", 1);
        setenv("LC_ALL", "zh_CN.UTF-8", 1);
        if (!std::setlocale(LC_ALL, "")) std::exit(2);
        // fontconfig keeps the languages of the locale it first met.
        FcFini();
        const std::vector<TypefaceFile> there = FindTypefaceFiles();
        std::exit(there.size() >= 2 && there[0].path == files[0].path && there[0].index == files[0].index &&
                          there[1].path == files[1].path && there[1].index == files[1].index
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without any font file texts are measured by the fixed estimate (0.6 a
// character, 1 a wide one) and nothing is set.
TEST(Typeface, WithoutAFontFileTheEstimateMeasuresAndNothingIsSet) {
  qzntest::NoTypefaceScope none;
  CTypeface& face = CTypeface::Shared();
  EXPECT_FALSE(face.HasFaces());
  EXPECT_DOUBLE_EQ(face.Advance("ABCDEFGH"), 4.8);
  EXPECT_DOUBLE_EQ(face.Advance("高程 125"), 2 + 0.6 * 4);
  EXPECT_DOUBLE_EQ(face.Advance("\xF0\xA0\x80\x80x"), 1.6);
  EXPECT_DOUBLE_EQ(face.Advance(""), 0.0);
  struct Count : IGlyphPath {
    int calls = 0;
    void MoveTo(double, double) override { ++calls; }
    void LineTo(double, double) override { ++calls; }
    void QuadTo(double, double, double, double) override { ++calls; }
    void CubicTo(double, double, double, double, double, double) override { ++calls; }
    void ClosePath() override { ++calls; }
  } path;
  EXPECT_FALSE(face.Outline("AB", CTextBox{0, 10, 20, 0, 0, -10}, path));
  EXPECT_EQ(path.calls, 0);
}
