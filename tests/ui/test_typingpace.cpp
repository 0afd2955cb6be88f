// Typing at a person's pace, as the display delivers a user's keys: xdotool
// types beside the program while the program goes on handling its events,
// each key as it comes (a run of xdotool the program waits for would hand
// it every key at once). A cell of 矢量 > 矢量报告 and of 图像 > 颜色属性 takes
// everything typed into it, the key that opens the edit box included,
// Chinese as well as ASCII, typed straight onto the cell or after F2,
// Return or a double click, at any pace, before and after the dialog is
// resized; the cell is read back through 复制. The box of 查看 > 快捷键...
// shows the last key combination pressed. The suite runs again on a display
// of its own under openbox, in Chinese under the X input method and
// without a locale.
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Before X11's headers, which make a macro of Status.
#include "tests/ui/typing_test_util.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "app/qzndoc.h"
#include "resources/commands.h"
#include "resources/toolcommands.h"
#include "tests/ui/gui_test_util.h"
#include "tests/ui/table_test_util.h"
#include "tests/ui_core/dialog_test_util.h"
#include "ui/core/iddlgs.h"
#include "ui/dialogs.h"
#include "ui/imagewindow.h"
#include "ui/language.h"
#include "widgets/shortcutdlg.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#undef Status

using namespace qzn;
using guitest::Pump;
using guitest::PumpUntil;
using tabletest::EditBox;
using typingtest::CentreOf;
using typingtest::ClickAt;
using typingtest::TypeAtPace;
using typingtest::Xdotool;

namespace {

wxPoint CellCentre(CGridCtrl& grid, int row, int col) {
  RECT r{};
  grid.GetCellRect(row, col, r);
  return grid.ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

std::string ClipboardText() {
  wxClipboardLocker lock;
  wxTextDataObject data;
  if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return {};
  return FromWx(data.GetText());
}

void SetClipboardText(const std::string& text) {
  wxClipboardLocker lock;
  if (!!lock) wxTheClipboard->SetData(new wxTextDataObject(U8(text)));
}

// The dialog made larger by the window manager (or by the display without
// one), as a user drags its corner; the table grows with it.
void ResizeByTheWindowManager(wxWindow& dialog, CGridCtrl& grid) {
  const wxSize table = grid.GetSize(), size = dialog.GetSize();
  const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(dialog.GetHandle()));
  ASSERT_TRUE(Xdotool({"windowsize", std::to_string(xid), std::to_string(size.x + 160), std::to_string(size.y + 120)}));
  ASSERT_TRUE(PumpUntil([&] { return grid.GetSize().x > table.x && grid.GetSize().y > table.y; }))
      << "the table did not grow with its dialog";
  Pump(10);
}

// How the edit box of a cell is opened before the text is typed.
enum class Opened { kByTheFirstKey, kByF2, kByReturn, kByADoubleClick };

const char* Describe(Opened how) {
  switch (how) {
    case Opened::kByTheFirstKey: return "typed onto the selected cell";
    case Opened::kByF2: return "typed after F2";
    case Opened::kByReturn: return "typed after Return";
    case Opened::kByADoubleClick: return "typed after a double click";
  }
  return "";
}

struct Typing {
  Opened how;
  std::string text;
  int delayMs;
  // The box holds the text typed, or the cell's text with it at the end.
  std::string InTheBox(const std::string& old) const { return how == Opened::kByTheFirstKey ? text : old + text; }
};

// Clicks the cell (twice for a double click), opens its edit box as `t`
// says and types into it at its pace; the box then holds everything typed.
void TypeIntoCell(CGridCtrl& grid, int row, int col, const Typing& t) {
  grid.EnsureVisible(row, col);
  Pump(5);
  const std::string old = grid.GetItemText(row, col);
  ASSERT_TRUE(ClickAt(CellCentre(grid, row, col), t.how == Opened::kByADoubleClick ? 2 : 1));
  ASSERT_TRUE(PumpUntil([&] { return grid.GetFocusCell() == CGridCellId(row, col) && grid.IsCellSelected(row, col); }))
      << "the click did not reach cell " << row << "," << col;
  if (t.how == Opened::kByF2 || t.how == Opened::kByReturn) {
    ASSERT_TRUE(Xdotool({"key", t.how == Opened::kByF2 ? "F2" : "Return"}));
  }
  if (t.how != Opened::kByTheFirstKey) {
    ASSERT_TRUE(PumpUntil([&] { return EditBox(grid) && EditBox(grid)->IsShown(); })) << "no edit box opened";
  }
  ASSERT_TRUE(TypeAtPace(t.text, t.delayMs));
  CGridCellEdit* box = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return (box = EditBox(grid)) && FromWx(box->GetValue()) == t.InTheBox(old); }))
      << "the box holds " << (box ? "\"" + FromWx(box->GetValue()) + "\"" : std::string("nothing, it is closed"))
      << ", the cell \"" << grid.GetItemText(row, col) << "\"";
  guitest::Screenshot(*wxGetTopLevelParent(&grid), "typing-box-" + std::to_string(row) + "-" + std::to_string(col));
}

class TypingAtAPersonsPace : public guitest::DesktopTest {
 protected:
  void SetUp() override {
    QZN_REQUIRE_PROGRAM("xdotool");
    // The run's locale, as the program takes it at its start: under the X
    // input method a text box takes Chinese letters only in it.
    SetUpDesktopLanguage();
  }
};

// The report's cells take any text; each case types into the ID cell of a
// row of its own and reads it back through 复制.
void TypeIntoTheReport(CModelDialog& d, CGridCtrl& grid) {
  // A report too long for the dialog: its vertical bar is what the
  // toolkit's layout passes took away and gave back as the box opened.
  ASSERT_TRUE(grid.IsScrollBarShown(SB_VERT));
  wxWindow* copy = d.FindWindow(CVectorReportDlg::kCopy);
  ASSERT_NE(copy, nullptr);
  const std::vector<Typing> asOpened = {
      {Opened::kByTheFirstKey, "12.5", 120},   {Opened::kByTheFirstKey, "1234567", 10},
      {Opened::kByTheFirstKey, "1234567", 50}, {Opened::kByTheFirstKey, "1234567", 100},
      {Opened::kByTheFirstKey, "1234567", 200}, {Opened::kByTheFirstKey, "1234567", 400},
      {Opened::kByTheFirstKey, "等高线", 120}, {Opened::kByF2, "图层", 120},
      {Opened::kByReturn, "首曲线", 120},     {Opened::kByADoubleClick, "高程", 120},
  };
  const std::vector<Typing> resized = {
      {Opened::kByTheFirstKey, "12.5", 120}, {Opened::kByTheFirstKey, "计曲线", 120}, {Opened::kByF2, "7", 120}};
  int row = 1;
  const auto run = [&](const std::vector<Typing>& cases, const char* when) {
    for (const Typing& t : cases) {
      SCOPED_TRACE(std::string(when) + ": \"" + t.text + "\" " + Describe(t.how) + ", a key every " +
                   std::to_string(t.delayMs) + " ms");
      const std::string old = grid.GetItemText(row, 1);
      ASSERT_NO_FATAL_FAILURE(TypeIntoCell(grid, row, 1, t));
      ASSERT_TRUE(Xdotool({"key", "Return"}));
      ASSERT_TRUE(PumpUntil([&] { return !EditBox(grid); })) << "Return left the box open";
      SetClipboardText("-");
      ASSERT_TRUE(ClickAt(CentreOf(*copy)));
      EXPECT_TRUE(PumpUntil([&] { return ClipboardText() == t.InTheBox(old); }))
          << "复制 gave \"" << ClipboardText() << "\"; the cell holds \"" << grid.GetItemText(row, 1) << "\"";
      ++row;
    }
  };
  ASSERT_NO_FATAL_FAILURE(run(asOpened, "as the dialog opened"));
  guitest::Screenshot(d, "typing-report");
  ASSERT_NO_FATAL_FAILURE(ResizeByTheWindowManager(d, grid));
  run(resized, "in the resized dialog");
  guitest::Screenshot(d, "typing-report-resized");
}

TEST_F(TypingAtAPersonsPace, ACellOfTheVectorReportTakesEveryKeyTypedIntoIt) {
  CImageWindow* w = OpenFromDialog(WriteScan("report.tif", 400, 300, viewtest::Kind::kGrey));
  ASSERT_NE(w, nullptr);
  CQznDoc* doc = w->View().Document();
  for (int i = 0; i < 40; ++i)
    qzntest::AddLine(doc->m_lines, {{10.0f, 5.0f + 7 * i}, {380.0f, 8.0f + 7 * i}}, 0, static_cast<float>(i));
  EXPECT_TRUE(tabletest::RunVectorReport(*host, TypeIntoTheReport));
}

// The colour table's value cells take numbers: a number typed goes in (read
// back through the table's copy, Ctrl+C); Chinese typed reaches the box, is
// refused with "请输入一个数字。" and stays in the box on the cell, whose
// number Esc keeps.
TEST_F(TypingAtAPersonsPace, ACellOfTheColourTableTakesEveryKeyTypedIntoIt) {
  CImageWindow* w = OpenFromDialog(WriteScan("colours.tif", 160, 100, viewtest::Kind::kRgb));
  ASSERT_NE(w, nullptr);
  wxWindow* table = tabletest::OpenColourTable(*w);
  ASSERT_NE(table, nullptr) << "the colour table is not on the screen";
  for (int i = 0; i < 4; ++i) {
    w->View().SetRubberBand(RECT{10 + 20 * i, 10, 40 + 20 * i, 30 + 10 * i});
    guitest::Click(*table, CColorFeatureDlg::kAdd);
  }
  auto* grid = dynamic_cast<CGridCtrl*>(table->FindWindow(CColorFeatureDlg::kGrid));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetItemText(4, 0), "3");

  struct Case {
    Typing typing;
    bool number;
  };
  const std::vector<Case> asOpened = {
      {{Opened::kByTheFirstKey, "12.5", 120}, true},   {{Opened::kByTheFirstKey, "1234567", 10}, true},
      {{Opened::kByTheFirstKey, "1234567", 400}, true}, {{Opened::kByTheFirstKey, "红线", 120}, false},
      {{Opened::kByF2, "绿", 120}, false},              {{Opened::kByADoubleClick, "5", 120}, true},
  };
  const std::vector<Case> resized = {{{Opened::kByTheFirstKey, "7.25", 120}, true},
                                     {{Opened::kByTheFirstKey, "蓝线", 120}, false}};
  int cell = 0;
  const auto run = [&](const std::vector<Case>& cases, const char* when) {
    for (const Case& c : cases) {
      const Typing& t = c.typing;
      SCOPED_TRACE(std::string(when) + ": \"" + t.text + "\" " + Describe(t.how) + ", a key every " +
                   std::to_string(t.delayMs) + " ms");
      // The value cells of the four colours in turn.
      const int row = 1 + cell % 4, col = 1 + cell / 4;
      ++cell;
      const std::string old = grid->GetItemText(row, col);
      host->messages.clear();
      ASSERT_NO_FATAL_FAILURE(TypeIntoCell(*grid, row, col, t));
      ASSERT_TRUE(Xdotool({"key", "Return"}));
      if (c.number) {
        ASSERT_TRUE(PumpUntil([&] { return !EditBox(*grid); })) << "Return left the box open";
        EXPECT_TRUE(host->messages.empty()) << host->messages.front();
      } else {
        ASSERT_TRUE(PumpUntil([&] { return host->messages.size() == 1; })) << "nothing was refused";
        EXPECT_EQ(host->messages[0], "请输入一个数字。");
        CGridCellEdit* box = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (box = EditBox(*grid)) && FromWx(box->GetValue()) == t.InTheBox(old); }))
            << "the refused text is not in the box on the cell";
        ASSERT_TRUE(Xdotool({"key", "Escape"}));
        ASSERT_TRUE(PumpUntil([&] { return !EditBox(*grid); })) << "Esc left the box open";
      }
      SetClipboardText("-");
      ASSERT_TRUE(Xdotool({"key", "ctrl+c"}));
      const std::string kept = c.number ? t.InTheBox(old) : old;
      EXPECT_TRUE(PumpUntil([&] { return ClipboardText() == kept; }))
          << "the copy gave \"" << ClipboardText() << "\"; the cell holds \"" << grid->GetItemText(row, col) << "\"";
    }
  };
  ASSERT_NO_FATAL_FAILURE(run(asOpened, "as the table opened"));
  guitest::Screenshot(*table, "typing-colour-table");
  ASSERT_NO_FATAL_FAILURE(ResizeByTheWindowManager(*table, *grid));
  run(resized, "in the resized table");
  guitest::Screenshot(*table, "typing-colour-table-resized");
}

// 注释对话框: a note is one line. Typed at a person's pace into the box, in
// Chinese and figures, Return applies it as "应用" does: the note drawn on
// the image takes the text typed, with no line break in it, and the box is
// empty for the next note.
TEST_F(TypingAtAPersonsPace, ReturnInTheNoteBoxAppliesTheNote) {
  CImageWindow* w = OpenFromDialog(WriteScan("notes.tif", 400, 300, viewtest::Kind::kGrey));
  ASSERT_NE(w, nullptr);
  CQznDoc* doc = w->View().Document();
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kEditNoteTool));
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kNoteAdd));
  CModelDialog* box = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (wxWindow* top : wxTopLevelWindows)
      if (auto* d = dynamic_cast<CModelDialog*>(top); d && d->IsShownOnScreen() && FromWx(d->GetTitle()) == "注释对话框")
        box = d;
    return box != nullptr;
  })) << "the note dialog is not shown";
  auto* edit = dynamic_cast<wxTextCtrl*>(box->FindWindow(CNoteDlg::kText));
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->IsMultiLine());
  // The note's box, dragged on the image with the mouse; then a click into
  // the note box, as a person goes there to type.
  const POINT a = w->View().ImageToClientPixel(CFPoint(100, 100)), b = w->View().ImageToClientPixel(CFPoint(200, 130));
  const wxPoint from = w->ClientToScreen(wxPoint(a.x, a.y)), to = w->ClientToScreen(wxPoint(b.x, b.y));
  std::vector<std::string> drag{"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"};
  for (int i = 1; i <= 4; ++i)
    drag.insert(drag.end(), {"sleep", "0.05", "mousemove", std::to_string(from.x + (to.x - from.x) * i / 4),
                             std::to_string(from.y + (to.y - from.y) * i / 4)});
  drag.insert(drag.end(), {"mouseup", "1"});
  ASSERT_TRUE(Xdotool(drag));
  ASSERT_TRUE(PumpUntil([&] { return doc->m_notes.GetCount() == 1; })) << "no note was drawn";
  ASSERT_TRUE(ClickAt(CentreOf(*edit)));
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == edit; })) << "the box did not take the keyboard";
  ASSERT_TRUE(TypeAtPace("陡坎12.5", 120));
  ASSERT_TRUE(PumpUntil([&] { return FromWx(edit->GetValue()) == "陡坎12.5"; }))
      << "the box holds \"" << FromWx(edit->GetValue()) << "\"";
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  EXPECT_TRUE(PumpUntil([&] { return doc->m_notes.GetHead()->m_strText == "陡坎12.5"; }))
      << "the note reads \"" << doc->m_notes.GetHead()->m_strText << "\"";
  EXPECT_TRUE(PumpUntil([&] { return edit->GetValue().empty(); })) << "the box still holds the note's text";
  EXPECT_TRUE(host->messages.empty()) << host->messages.front();
  guitest::Screenshot(*box, "typing-note");
  // Done with notes: the box goes, and the main window has the keyboard
  // again, as after a person's click on it.
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kEditDone));
  ASSERT_TRUE(ClickAt(CentreOf(*w)));
  EXPECT_TRUE(PumpUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == MainFrame(); }));
}

// Key combinations pressed one after another in the box of 查看 > 快捷键...
// at a person's pace: the box shows each as it is pressed, and 赋值 gives the
// selected command the last one.
TEST_F(TypingAtAPersonsPace, TheShortcutBoxShowsTheLastCombinationPressed) {
  bool shown = false;
  guitest::WhenShown<CCustomizeKeysDlg>([&](CCustomizeKeysDlg& d) {
    shown = true;
    [&] {
      ASSERT_TRUE(PumpUntil([&] { return d.IsShownOnScreen(); })) << "the dialog is not on the screen";
      // A command chosen in the list: its first entry.
      const wxRect list = d.Commands()->GetScreenRect();
      ASSERT_TRUE(ClickAt(wxPoint(list.x + list.width / 3, list.y + 12)));
      ASSERT_TRUE(PumpUntil([&] { return d.Commands()->GetSelection() != wxNOT_FOUND; }));
      const std::string command = FromWx(d.Commands()->GetStringSelection());
      ASSERT_TRUE(ClickAt(CentreOf(*d.KeyEdit())));
      ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == d.KeyEdit(); })) << "the box has not the keys";
      const struct {
        const char* keys;
        const char* shown;
      } presses[] = {
          {"ctrl+shift+F5", "Ctrl+Shift+F5"}, {"a", "A"}, {"F9", "F9"}, {"ctrl+F8", "Ctrl+F8"},
          {"shift+a", "Shift+A"},             {"F9", "F9"}, {"alt+z", "Alt+Z"}, {"ctrl+shift+F11", "Ctrl+Shift+F11"},
      };
      for (const auto& p : presses) {
        SCOPED_TRACE(p.keys);
        ASSERT_TRUE(Xdotool({"key", "--delay", "150", p.keys}));
        EXPECT_TRUE(PumpUntil([&] { return FromWx(d.KeyEdit()->GetValue()) == p.shown; }))
            << "the box shows \"" << FromWx(d.KeyEdit()->GetValue()) << "\"";
      }
      guitest::Screenshot(d, "typing-shortcut-box");
      // 赋值: the command, still selected, gets the combination shown.
      ASSERT_EQ(FromWx(d.Commands()->GetStringSelection()), command);
      ASSERT_TRUE(ClickAt(CentreOf(*d.FindWindow(IDC_ASSIGN))));
      EXPECT_TRUE(PumpUntil([&] {
        for (int i = 0; i < d.Keys()->GetCount(); ++i)
          if (d.Keys()->GetText(i) == "Ctrl+Shift+F11") return true;
        return false;
      })) << "赋值 did not give the command Ctrl+Shift+F11";
    }();
    d.EndModal(wxID_CANCEL);
  });
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kViewShortcutKeys));
  EXPECT_TRUE(shown);
}

TEST(TypingAtAPersonsPaceUnderOpenbox, InChineseUnderTheXInputMethodAndWithoutALocale) {
  typingtest::RunInChineseAndWithoutALocale("TypingAtAPersonsPace.*");
}

}  // namespace
