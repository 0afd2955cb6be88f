// Dialog data exchange against fake controls: number formats that read back
// the same, the validation messages, and the three small dialogs.
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "tests/ui_core/fake_dialogs.h"
#include "ui/core/hscrolllist.h"
#include "ui/core/smalldialogs.h"

using namespace qzn;

using qzntest::FakeControls;

TEST(DataExchange, NumbersShownAndReadBackAreTheSame) {
  // 16777217.0f is not a float value and is stored as 16777216, so the round trip is of the stored
  // value; 1e-7f checks that a small float survives being shown in plain digits.
  for (float v : {0.1f, 1.0f / 3.0f, 16777217.0f, 1e-7f, -360.0f, 123456.789f}) {
    float back = 0;
    ASSERT_TRUE(ParseNumber(FormatNumber(v), back)) << FormatNumber(v);
    EXPECT_EQ(back, v);
  }
  // 5e-324, the smallest subnormal double, must survive plain-digit formatting with no exponent,
  // however many zeros that takes.
  for (double v : {0.1, 1.0 / 3.0, 12345678.0001, 5e-324, -1e300}) {
    double back = 0;
    ASSERT_TRUE(ParseNumber(FormatNumber(v), back)) << FormatNumber(v);
    EXPECT_EQ(back, v);
  }
  // Plain digits, never an exponent, however much shorter that would be.
  for (auto [v, shown] : {std::pair{0.1, "0.1"}, std::pair{500000.0, "500000"}, std::pair{-3e6, "-3000000"},
                          std::pair{1e-6, "0.000001"}, std::pair{8.983152841195214e-06, "0.000008983152841195214"}})
    EXPECT_EQ(FormatNumber(v), shown);
  // Floats show the shortest digits that read back as that float, not the digits of its widened
  // double: 0.1f is "0.1".
  for (auto [v, shown] :
       {std::pair{0.1f, "0.1"}, std::pair{360.0f, "360"}, std::pair{1e6f, "1000000"}, std::pair{1e-7f, "0.0000001"}})
    EXPECT_EQ(FormatNumber(v), shown);
  // Each failing parse must leave the target untouched; seeded with 7, d still holds 7 afterwards.
  // "1e999" overflows and is refused rather than read as infinity, and a comma is no decimal
  // point.
  double d = 7;
  for (const char* bad : {"", " ", "1,5", "abc", "1.5x", "nan", "inf", "1e999"})
    EXPECT_FALSE(ParseNumber(bad, d)) << bad;
  EXPECT_EQ(d, 7);
  // Surrounding spaces and a leading plus sign are accepted.
  EXPECT_TRUE(ParseNumber(" +2.5 ", d));
  EXPECT_EQ(d, 2.5);
  long long n = 0;
  // ParseInteger refuses a point even when the value is whole.
  EXPECT_FALSE(ParseInteger("12.0", n));
  EXPECT_TRUE(ParseInteger("-12", n));
  EXPECT_EQ(n, -12);
}

// Each case puts one field out of bounds and keeps the others valid, so the single message and the
// focused control both belong to that field.
TEST(DataExchange, ValidationMessagesAndFocus) {
  CScriptedHost services;
  CHostScope scope(&services);
  struct Dlg : CDialogModel {
    unsigned high = 0;
    double smooth = 1.0;
    std::string name;
    int DialogId() const override { return 0; }
    void DoDataExchange(CDataExchange& dx) override {
      DDX_Text(dx, 113, high);
      DDV_MinMaxUInt(dx, high, 0, 255);
      DDX_Text(dx, 347, smooth);
      DDV_MinMaxDouble(dx, smooth, 0.0, 1000.0);
      DDX_Text(dx, 400, name);
      DDV_MaxChars(dx, name, 3);
    }
  } dlg;
  FakeControls c;
  // InitDialog writes the members into the controls, with no trailing ".0": smooth 1.0 shows as
  // "1".
  dlg.InitDialog(c);
  EXPECT_EQ(c.text[113], "0");
  EXPECT_EQ(c.text[347], "1");
  struct Case {
    const char *high, *smooth, *name, *message;
    int focus;
  } cases[] = {
      {"256", "1", "", "请输入一个整数在 0 和 255 之间。", 113},
      {"-1", "1", "", "请输入一个整数在 0 和 255 之间。", 113},
      {"x", "1", "", "请输入一个整数。", 113},
      {"10", "1000.5", "", "请输入一个数字在 0 和 1000 之间。", 347},
      {"10", "-1", "", "请输入一个数字在 0 和 1000 之间。", 347},
      {"10", "一", "", "请输入一个数字。", 347},
      {"10", "0", "地图四号", "请输入一个不大于 3 的字符。", 400},
  };
  // The messages are cleared each time, so the size of 1 counts only this OnOK's message.
  for (const Case& k : cases) {
    services.messages.clear();
    c.text[113] = k.high;
    c.text[347] = k.smooth;
    c.text[400] = k.name;
    // A failed check makes OnOK return false and focuses the control whose id failed.
    EXPECT_FALSE(dlg.OnOK(c)) << k.message;
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, k.message);
    EXPECT_EQ(c.focus, k.focus);
  }
  // Both bounds are inclusive: 255 and 1000 pass.
  c.text[113] = "255";
  c.text[347] = "1000";
  // The limit counts characters, not bytes: "地图" is 6 UTF-8 bytes, yet it passes the limit of 3.
  c.text[400] = "地图";
  EXPECT_TRUE(dlg.OnOK(c));
  EXPECT_EQ(dlg.high, 255u);
  EXPECT_EQ(dlg.smooth, 1000.0);
}

// A number the field cannot hold (a fraction or a negative number in a
// whole-number field, a number beyond the field's type) is told the range
// to keep to: the range check's that follows the field, else the type's;
// only a text that is no number is told it is not one.
TEST(DataExchange, ANumberTheFieldCannotHoldIsToldTheRange) {
  CScriptedHost services;
  CHostScope scope(&services);
  // checked, whole and width carry range checks; bare, plain and coordinate have none. For those
  // three the message states the type's range: 4294967296 is one past the unsigned maximum of
  // 4294967295.
  struct Dlg : CDialogModel {
    unsigned checked = 4, bare = 0;
    int whole = 0;
    float width = 1, plain = 0;
    double coordinate = 0;
    int DialogId() const override { return 0; }
    void DoDataExchange(CDataExchange& dx) override {
      DDX_Text(dx, 1, checked);
      DDV_Range(dx, checked, {1, 100000, true});
      DDX_Text(dx, 2, bare);
      DDX_Text(dx, 3, whole);
      DDV_MinMaxInt(dx, whole, -5, 5);
      DDX_Text(dx, 4, width);
      DDV_MinMaxFloat(dx, width, 0.001f, 90.0f);
      DDX_Text(dx, 5, plain);
      DDX_Text(dx, 6, coordinate);
    }
  } dlg;
  FakeControls c;
  dlg.InitDialog(c);
  // Text for every field that passes. It is written back before each case, so only the typed field
  // is wrong.
  const std::map<int, std::string> good = {{1, "4"}, {2, "0"}, {3, "0"}, {4, "1"}, {5, "0"}, {6, "0"}};
  struct Case {
    int field;
    const char *typed, *message;
  } cases[] = {
      {1, "-12", "请输入一个整数在 1 和 100000 之间。"},
      {1, "12.5", "请输入一个整数在 1 和 100000 之间。"},
      {1, "99999999999999999999", "请输入一个整数在 1 和 100000 之间。"},
      {1, "十", "请输入一个整数。"},
      {1, "12abc", "请输入一个整数。"},
      {2, "-12", "请输入一个整数在 0 和 4294967295 之间。"},
      {2, "4294967296", "请输入一个整数在 0 和 4294967295 之间。"},
      {3, "2147483648", "请输入一个整数在 -5 和 5 之间。"},
      {3, "-0.5", "请输入一个整数在 -5 和 5 之间。"},
      {4, "1e39", "请输入一个数字在 0.001 和 90 之间。"},
      {4, "0.0005", "请输入一个数字在 0.001 和 90 之间。"},
      {5, "-1e39", "请输入一个数字在 -3.4e38 和 3.4e38 之间。"},
      {5, "abc", "请输入一个数字。"},
      {6, "1e400", "请输入一个数字在 -1.7e308 和 1.7e308 之间。"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.field) + ": " + k.typed);
    for (const auto& [id, text] : good) c.text[id] = text;
    c.text[k.field] = k.typed;
    services.messages.clear();
    EXPECT_FALSE(dlg.OnOK(c));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, k.message);
    // Focus goes to the one field typed wrong, matching its id.
    EXPECT_EQ(c.focus, k.field);
  }
  // The bounds a message states are taken as typed; a whole number written
  // with a point and zeros is that number; a number too small for a float
  // is the float nearest it.
  for (const auto& [id, text] : good) c.text[id] = text;
  // Unlike ParseInteger("12.0"), a whole-number field takes spaces, a plus sign and ".0"; field 3
  // likewise takes "-5." as -5.
  c.text[1] = " +100000.0 ";
  c.text[2] = "4294967295";
  c.text[3] = "-5.";
  c.text[4] = "0.001";
  // 3.4e38 is just under the largest float, so it fits.
  c.text[5] = "3.4e38";
  c.text[6] = "1.7e308";
  services.messages.clear();
  // The streamed text is only built when the assertion fails.
  ASSERT_TRUE(dlg.OnOK(c)) << services.messages[0].text;
  EXPECT_EQ(dlg.checked, 100000u);
  EXPECT_EQ(dlg.bare, 4294967295u);
  EXPECT_EQ(dlg.whole, -5);
  EXPECT_EQ(dlg.width, 0.001f);
  EXPECT_EQ(dlg.plain, 3.4e38f);
  EXPECT_EQ(dlg.coordinate, 1.7e308);
  // 1e-50 lies below the smallest float, so it becomes 0 with no message, unlike 1e39, which is
  // refused.
  c.text[5] = "1e-50";
  ASSERT_TRUE(dlg.OnOK(c));
  EXPECT_EQ(dlg.plain, 0.0f);
}

TEST(SmallDialogs, RotateAcceptsTheFullTurnOnly) {
  CScriptedHost services;
  CHostScope scope(&services);
  CRotateImageDlg dlg;
  FakeControls c;
  dlg.InitDialog(c);
  EXPECT_TRUE(c.check[CRotateImageDlg::kLeft]);
  // Both boxes are set by hand, so that only Right is checked; OnOK then gives direction 1.
  c.SetCheck(CRotateImageDlg::kLeft, false);
  c.SetCheck(CRotateImageDlg::kRight, true);
  c.text[CRotateImageDlg::kAngle] = "360";
  EXPECT_TRUE(dlg.OnOK(c));
  EXPECT_EQ(dlg.angle, 360.0f);
  EXPECT_EQ(dlg.direction, 1);
  c.text[CRotateImageDlg::kAngle] = "360.5";
  // Messages are not cleared here, so back() is the latest one.
  EXPECT_FALSE(dlg.OnOK(c));
  EXPECT_EQ(services.messages.back().text, "请输入一个数字在 0 和 360 之间。");
}

TEST(SmallDialogs, DeleteIdRangeReadsTwoIntegers) {
  CScriptedHost services;
  CHostScope scope(&services);
  CDeleteIDRangeDlg dlg;
  FakeControls c;
  dlg.InitDialog(c);
  EXPECT_EQ(c.text[CDeleteIDRangeDlg::kFrom], "0");
  c.text[CDeleteIDRangeDlg::kFrom] = "-5";
  c.text[CDeleteIDRangeDlg::kTo] = "12";
  // A negative start id is accepted as typed.
  ASSERT_TRUE(dlg.OnOK(c));
  EXPECT_EQ(dlg.fromId, -5);
  EXPECT_EQ(dlg.toId, 12);
}

TEST(SmallDialogs, OverlayControlsFollowTheBoxes) {
  CScriptedHost services;
  CHostScope scope(&services);
  COverlaySetDlg dlg;
  FakeControls c;
  dlg.InitDialog(c);  // overlay off: everything below it disabled, no background chosen
  EXPECT_FALSE(c.IsEnabled(COverlaySetDlg::kBlend));
  EXPECT_FALSE(c.IsEnabled(COverlaySetDlg::kColour));
  EXPECT_FALSE(c.check[COverlaySetDlg::kColour] || c.check[COverlaySetDlg::kGrey]);
  // A second InitDialog reads the changed member back into the controls' enabled states.
  dlg.overlay = true;
  dlg.InitDialog(c);  // overlay on, blend off
  EXPECT_TRUE(c.IsEnabled(COverlaySetDlg::kBlend));
  EXPECT_FALSE(c.IsEnabled(COverlaySetDlg::kGrey));
  c.SetCheck(COverlaySetDlg::kBlend, true);
  // OnClicked works out the enabled states again from the boxes as they are checked now.
  dlg.OnClicked(COverlaySetDlg::kBlend, c);
  EXPECT_TRUE(c.IsEnabled(COverlaySetDlg::kColour) && c.IsEnabled(COverlaySetDlg::kGrey));
  c.SetCheck(COverlaySetDlg::kOverlay, false);
  dlg.OnClicked(COverlaySetDlg::kOverlay, c);
  EXPECT_FALSE(c.IsEnabled(COverlaySetDlg::kBlend) || c.IsEnabled(COverlaySetDlg::kGrey));
  // With the overlay off and no background chosen, background stays -1.
  EXPECT_EQ(dlg.background, -1);
}

TEST(HScrollList, ExtentFollowsTheWidestItem) {
  // A fake font: 10 pixels a character, "W" 300 pixels.
  CHScrollExtent e(
      [](const std::string& t, const std::vector<int>&) { return t == "W" ? 300 : static_cast<int>(t.size()) * 10; });
  e.Inserted(0, "a");
  e.Inserted(1, "W");
  // The extent is the widest item plus 6: "W" at 300 gives 306.
  EXPECT_EQ(e.Extent(), 306);
  e.Inserted(2, "bb");
  // Deleting "bb" at 20 leaves the extent at 306.
  e.Deleted(2);  // narrower than the widest: extent kept
  EXPECT_EQ(e.Extent(), 306);
  e.Deleted(1);
  // With "W" gone, "a" at 10 is the widest, giving 16.
  EXPECT_EQ(e.Extent(), 16);
  e.Deleted(0);
  // An empty list has extent 0, not 6.
  EXPECT_EQ(e.Extent(), 0);
  // Tab stop 4 becomes 6 pixels, one average width of 312 / 52 = 6.
  e.SetTabStops({4}, 6 * 52);  // 52 letters, 6 pixels each on average
  EXPECT_EQ(e.TabStops(), std::vector<int>{6});
  // While suspended, insertions leave the extent where it was, so "W" does not raise it from 0.
  e.suspended = true;
  e.Inserted(0, "W");
  EXPECT_EQ(e.Extent(), 0);
}
