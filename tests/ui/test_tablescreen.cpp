// The two tables, 图像 > 颜色属性 and 矢量 > 矢量报告, as the display shows them
// while a user clicks a cell, moves with the arrow keys, types into a cell,
// deletes a row and has a window come and go over them, under the X input
// method (GTK's choice for zh_CN.UTF-8, the locale of the program's users):
// every step reaches the screen at once, the display's pixels against the
// table's own picture. What is typed into a cell goes through the input
// method of the cell's edit box, the first key (pressed on the table) too,
// and shows while it is typed.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include "app/qzndoc.h"
#include "resources/commands.h"
#include "resources/messages_tabledialogs.h"
#include "tests/ui/gui_test_util.h"
#include "tests/ui/table_test_util.h"
#include "tests/ui_core/dialog_test_util.h"
#include "ui/core/colorfeaturedlg.h"
#include "ui/core/reportdlg.h"
#include "ui/dialogs.h"
#include "widgets/gridctrl.h"
#include "widgets/gridedit.h"
#include "widgets/gridpainter_wx.h"

using namespace qzn;
using guitest::Differing;
using guitest::Pump;
using guitest::PumpUntil;
using tabletest::EditBox;
using tabletest::OpenColourTable;

namespace {

// The table as it paints itself, its whole client area.
wxImage TablePicture(CGridCtrl& grid) {
  const wxSize size = grid.GetClientSize();
  wxBitmap picture(size.x, size.y, 24);
  {
    wxMemoryDC dc(picture);
    CWxGridPainter painter(dc);
    grid.OnDraw(painter, RECT{0, 0, size.x, size.y});
  }
  return picture.ConvertToImage();
}

wxImage OnScreen(wxWindow& w) { return guitest::ScreenPixels(wxRect(w.ClientToScreen(wxPoint(0, 0)), w.GetClientSize())); }

// Whether the display comes to show the table's own picture (after the
// paint the last step asked for).
::testing::AssertionResult ScreenShowsTable(CGridCtrl& grid) {
  long differ = 0;
  if (PumpUntil([&] { return (differ = Differing(TablePicture(grid), OnScreen(grid))) == 0; }, 200))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels of the table on the screen are not its picture";
}

// The edit box inside its frame as it draws itself (GTK draws it onto a
// copy of the screen under it), against the display's pixels.
::testing::AssertionResult ScreenShowsBox(wxTextCtrl& box) {
  const wxRect r = box.GetScreenRect();
  // The frame's rounded corners blend with what lies under them.
  const wxRect inside(4, 4, r.width - 8, r.height - 8);
  const auto own = [&] {
    const wxImage under = guitest::ScreenPixels(r);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width, r.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const auto pixel = [&](int x, int y) -> std::uint32_t& {
      return reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride)[x];
    };
    cairo_surface_flush(s);
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        pixel(x, y) = std::uint32_t(under.GetRed(x, y)) << 16 | std::uint32_t(under.GetGreen(x, y)) << 8 |
                      under.GetBlue(x, y);
    cairo_surface_mark_dirty(s);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(box.GetHandle(), cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    wxImage out(r.width, r.height);
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x)
        out.SetRGB(x, y, (pixel(x, y) >> 16) & 255, (pixel(x, y) >> 8) & 255, pixel(x, y) & 255);
    cairo_surface_destroy(s);
    return out.GetSubImage(inside);
  };
  long differ = 0;
  if (PumpUntil([&] { return (differ = Differing(own(), guitest::ScreenPixels(r).GetSubImage(inside))) == 0; }, 200))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels of the edit box on the screen are not its picture";
}

// What the input methods of the process commit while the object lives: the
// text typed into a box that has one.
class Commits {
 public:
  Commits() {
    gpointer type = g_type_class_ref(GTK_TYPE_IM_CONTEXT);
    m_signal = g_signal_lookup("commit", GTK_TYPE_IM_CONTEXT);
    g_type_class_unref(type);
    m_hook = g_signal_add_emission_hook(m_signal, 0, &Commits::Heard, this, nullptr);
  }
  ~Commits() { g_signal_remove_emission_hook(m_signal, m_hook); }
  Commits(const Commits&) = delete;
  Commits& operator=(const Commits&) = delete;
  const std::string& Text() const { return m_text; }

 private:
  // Each window's context passes on what the input method it chose
  // commits: counted once, at the window's.
  static gboolean Heard(GSignalInvocationHint*, guint n, const GValue* values, gpointer self) {
    if (n >= 2 && GTK_IS_IM_MULTICONTEXT(g_value_get_object(&values[0])))
      static_cast<Commits*>(self)->m_text += g_value_get_string(&values[1]);
    return TRUE;
  }
  guint m_signal = 0;
  gulong m_hook = 0;
  std::string m_text;
};

// A click of the display's pointer (the window under it gets it as a
// user's).
void ClickAt(const wxPoint& screen) {
  ASSERT_TRUE(guitest::Xdotool("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " click 1"));
}

void ClickCell(CGridCtrl& grid, int row, int col) {
  RECT r;
  ASSERT_TRUE(grid.GetCellRect(row, col, r));
  ClickAt(grid.ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
  ASSERT_TRUE(PumpUntil([&] { return grid.IsCellSelected(row, col) && grid.GetFocusCell() == CGridCellId(row, col); }))
      << "the click did not reach cell " << row << "," << col;
}

// A window of the program's (as the file dialog of 保存 or 打开) over the
// table, gone again.
void WindowComesAndGoesOver(wxWindow& owner, CGridCtrl& grid) {
  const wxRect table = grid.GetScreenRect();
  auto* over = new wxDialog(&owner, wxID_ANY, "over", table.GetPosition() + wxPoint(20, 10),
                            wxSize(table.width * 2 / 3, table.height * 2 / 3));
  over->Show();
  EXPECT_TRUE(PumpUntil([&] { return over->IsShownOnScreen(); }));
  Pump(10);
  over->Destroy();
  Pump(2);
}

// The steps both tables share: a click on a cell, the arrow keys, text
// typed into the cell the keys reached (shown while it is typed, every key
// through the box's input method), Enter, and a window over the table gone
// again: after each the display shows the table as it is. `typed` is two
// characters then a third, what the table's cell takes.
void ClickKeysAndTyping(wxWindow& dialog, CGridCtrl& grid, const std::string& name, const std::string& typed) {
  EXPECT_EQ(grid.m_imContext, nullptr) << "the table has an input context of the toolkit's";
  EXPECT_TRUE(ScreenShowsTable(grid)) << "as it opened";
  ClickCell(grid, 2, 2);
  EXPECT_TRUE(ScreenShowsTable(grid)) << "after a click on a cell";
  ASSERT_TRUE(guitest::Xdotool("key Down"));
  ASSERT_TRUE(PumpUntil([&] { return grid.GetFocusCell() == CGridCellId(3, 2); }));
  EXPECT_TRUE(ScreenShowsTable(grid)) << "after Down";
  ASSERT_TRUE(guitest::Xdotool("key Right"));
  ASSERT_TRUE(PumpUntil([&] { return grid.GetFocusCell() == CGridCellId(3, 3) && grid.IsCellSelected(3, 3); }));
  EXPECT_TRUE(ScreenShowsTable(grid)) << "after Right";

  // The first keys open the box; what is typed once it is open goes on
  // where they left the caret.
  const Commits commits;
  CGridCellEdit* box = nullptr;
  ASSERT_TRUE(guitest::Xdotool("type " + typed.substr(0, 2)));
  ASSERT_TRUE(PumpUntil([&] { return (box = EditBox(grid)) && FromWx(box->GetValue()) == typed.substr(0, 2); }))
      << "typed: " << (box ? FromWx(box->GetValue()) : "no edit box");
  EXPECT_TRUE(ScreenShowsBox(*box)) << "while typing";
  guitest::Screenshot(dialog, name + "-typing");
  ASSERT_TRUE(guitest::Xdotool("type " + typed.substr(2)));
  ASSERT_TRUE(PumpUntil([&] { return (box = EditBox(grid)) && box->GetValue().size() == 3; }));
  EXPECT_EQ(FromWx(box->GetValue()), typed);
  EXPECT_EQ(commits.Text(), typed) << "typed past the input method";
  EXPECT_TRUE(ScreenShowsBox(*box)) << "while typing";
  ASSERT_TRUE(guitest::Xdotool("key Return"));
  ASSERT_TRUE(PumpUntil([&] { return grid.GetItemText(3, 3) == typed && !EditBox(grid); }));
  EXPECT_TRUE(ScreenShowsTable(grid)) << "after Enter";

  WindowComesAndGoesOver(dialog, grid);
  EXPECT_TRUE(ScreenShowsTable(grid)) << "after a window over the table went";
  ClickCell(grid, 1, 2);
  EXPECT_TRUE(ScreenShowsTable(grid)) << "after a click once the window went";

  // The dialog made larger, as by its border: the table grows with it and
  // still shows each click at once.
  const wxSize table = grid.GetSize();
  dialog.SetSize(dialog.GetSize() + wxSize(120, 80));
  ASSERT_TRUE(PumpUntil([&] { return grid.GetSize().x > table.x && grid.GetSize().y > table.y; }))
      << "the table did not grow with its dialog";
  ClickCell(grid, 2, 1);
  EXPECT_TRUE(ScreenShowsTable(grid)) << "after a click in the resized dialog";
}

class TablesOnScreen : public guitest::UnderXInputMethod<guitest::DesktopTest> {};

TEST_F(TablesOnScreen, TheColourTableShowsEveryClickKeyTypedTextAndDeletionAtOnce) {
  CImageWindow* w = OpenFromDialog(WriteScan("colours.tif", 120, 80, viewtest::Kind::kRgb));
  ASSERT_NE(w, nullptr);
  wxWindow* table = OpenColourTable(*w);
  ASSERT_NE(table, nullptr) << "the colour table is not on the screen";
  // Three sample areas of the scan, three rows.
  for (int i = 0; i < 3; ++i) {
    w->View().SetRubberBand(RECT{10 + 20 * i, 10, 40 + 20 * i, 30 + 10 * i});
    guitest::Click(*table, CColorFeatureDlg::kAdd);
  }
  auto* grid = dynamic_cast<CGridCtrl*>(table->FindWindow(CColorFeatureDlg::kGrid));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetItemText(3, 0), "2");
  ClickKeysAndTyping(*table, *grid, "colour-table", "127");
  guitest::Screenshot(*table, "colour-table-resized");

  // 删除 pressed with the first feature's row chosen: the row goes from the
  // screen as from the table.
  const std::string second = grid->GetItemText(2, 1);
  ClickCell(*grid, 1, 2);
  wxWindow* remove = table->FindWindow(CColorFeatureDlg::kDelete);
  ASSERT_NE(remove, nullptr);
  ClickAt(remove->GetScreenRect().GetPosition() + remove->GetSize() / 2);
  ASSERT_TRUE(PumpUntil([&] { return grid->GetItemText(1, 1) == second; })) << "删除 did not remove the row";
  EXPECT_TRUE(ScreenShowsTable(*grid)) << "after 删除";
  guitest::Screenshot(*table, "colour-table-deleted");
  EXPECT_TRUE(host->messages.empty()) << host->messages.front();
}

// A word typed into a number cell of the colour table, as a user types it
// (the X input method, the keys at a person's pace): Enter says
// "请输入一个数字。", the cell keeps its number and the edit box is open on
// it again with what was typed; corrected, Enter takes the number. Tab
// after a word does not leave the cell either.
TEST_F(TablesOnScreen, TheColourTableRefusesAWordInANumberCellAndKeepsTheEditBoxOnIt) {
  CImageWindow* w = OpenFromDialog(WriteScan("words.tif", 120, 80, viewtest::Kind::kRgb));
  ASSERT_NE(w, nullptr);
  wxWindow* table = OpenColourTable(*w);
  ASSERT_NE(table, nullptr) << "the colour table is not on the screen";
  w->View().SetRubberBand(RECT{10, 10, 40, 30});
  guitest::Click(*table, CColorFeatureDlg::kAdd);
  auto* grid = dynamic_cast<CGridCtrl*>(table->FindWindow(CColorFeatureDlg::kGrid));
  ASSERT_NE(grid, nullptr);
  const std::string green = grid->GetItemText(1, 2);
  ASSERT_FALSE(green.empty());
  host->messages.clear();
  CGridCellEdit* box = nullptr;
  const auto boxHolds = [&](const std::string& text) {
    return PumpUntil([&] {
      box = EditBox(*grid);
      return box && box->IsShown() && FromWx(box->GetValue()) == text && grid->GetCell(1, 2)->IsEditing();
    });
  };
  for (const char* key : {"Return", "Tab"}) {
    SCOPED_TRACE(key);
    ClickCell(*grid, 1, 3);
    ClickCell(*grid, 1, 2);
    ASSERT_TRUE(guitest::Xdotool("type --delay 120 1x"));
    ASSERT_TRUE(boxHolds("1x"));
    ASSERT_TRUE(guitest::Xdotool(std::string("key ") + key));
    ASSERT_TRUE(PumpUntil([&] { return host->messages.size() == 1; })) << "no word about the text";
    EXPECT_EQ(host->messages[0], "请输入一个数字。");
    ASSERT_TRUE(boxHolds("1x")) << "the edit box did not stay on the cell: "
                                << (EditBox(*grid) ? FromWx(EditBox(*grid)->GetValue()) : std::string("no box"));
    EXPECT_EQ(grid->GetItemText(1, 2), green);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(1, 2));
    guitest::Screenshot(*table, std::string("colour-table-refused-") + key);
    // Corrected in the box (what was typed is selected: the caret taken to
    // its end and the letter rubbed out, or a number typed over it), the
    // number goes in.
    const std::string number = key == std::string("Return") ? "1" : "25";
    if (number == "1")
      ASSERT_TRUE(guitest::Xdotool("key End BackSpace"));
    else
      ASSERT_TRUE(guitest::Xdotool("type --delay 120 " + number));
    ASSERT_TRUE(boxHolds(number));
    ASSERT_TRUE(guitest::Xdotool("key Return"));
    ASSERT_TRUE(PumpUntil([&] { return grid->GetItemText(1, 2) == number && !EditBox(*grid); }));
    EXPECT_EQ(host->messages.size(), 1u);
    host->messages.clear();
    grid->SetItemText(1, 2, green);
  }
}

TEST_F(TablesOnScreen, TheVectorReportShowsEveryClickKeyAndTypedTextAtOnce) {
  CImageWindow* w = OpenFromDialog(WriteScan("lines.tif", 200, 160, viewtest::Kind::kGrey));
  ASSERT_NE(w, nullptr);
  CQznDoc* doc = w->View().Document();
  for (int i = 0; i < 6; ++i) qzntest::AddLine(doc->m_lines, {{10.0f, 10.0f + 20 * i}, {150.0f, 20.0f + 20 * i}});
  EXPECT_TRUE(tabletest::RunVectorReport(*host, [](CModelDialog& d, CGridCtrl& grid) {
    ClickKeysAndTyping(d, grid, "vector-report", "ab7");
    guitest::Screenshot(d, "vector-report-resized");
  }));
  EXPECT_TRUE(host->messages.size() <= 1) << host->messages.back();
}

}  // namespace
