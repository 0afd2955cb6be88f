// The fields and lists of dialogs as a user meets them, keys typed at a
// person's pace and buttons clicked through the display: "应用" of
// 按长度删除线段, 平滑线段 and 创建多边形层 reads a word or a number out of
// range as "确定" does (the message, the dialog kept, the field focused,
// nothing done); 线粗 of 定义线型 takes whole pixels and states its range; the
// caption row of 定义图层 shows itself, not what lay under the dialog; the
// image list of 镶嵌 scrolls sideways only as far as its widest entry, in the
// list's own scroll range. The suite runs again on a display of its own
// under openbox, in Chinese under the X input method and without a locale.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Before X11's headers, which make a macro of Status.
#include "tests/ui/typing_test_util.h"

#include <wx/dcmemory.h>
#include <wx/listbox.h>

#include "app/qzndoc.h"
#include "resources/commands.h"
#include "tests/ui/gui_test_util.h"
#include "tests/ui_core/dialog_test_util.h"
#include "ui/core/layerdlgs.h"
#include "ui/core/linecleanupdlg.h"
#include "ui/core/mosaicdlgs.h"
#include "ui/core/polygondlg.h"
#include "ui/language.h"
#include "ui/layerdialogs.h"

#include <gtk/gtk.h>
#undef Status

using namespace qzn;
using guitest::PumpUntil;
using typingtest::CentreOf;
using typingtest::ClickAt;
using typingtest::TypeAtPace;
using typingtest::Xdotool;

namespace {

CModelDialog* ShownModel(int dialogId) {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<CModelDialog*>(w); d && d->IsShown() && d->Model().DialogId() == dialogId) return d;
  return nullptr;
}

// Whether the display gives its keys to the dialog.
bool HasTheKeys(CModelDialog& d) {
  Display* display = wxGetX11Display();
  Window focus = 0;
  int revert = 0;
  if (!display || !XGetInputFocus(display, &focus, &revert) || focus <= PointerRoot) return false;
  return d.IsActive() && guitest::RootChildOf(display, focus) == guitest::RootChildOf(display, guitest::XWindowOf(&d));
}

// The keys go to the dialog, as a window manager gives them to a dialog
// shown (the display without one leaves them where they were, and one may
// give them to the main window it placed just before).
void GiveTheKeysTo(CModelDialog& d) {
  if (!PumpUntil([&] { return HasTheKeys(d); }, 50))
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(guitest::XWindowOf(&d))}));
  ASSERT_TRUE(PumpUntil([&] { return HasTheKeys(d); })) << "the dialog has not the keys";
}

// Runs act on the dialog of that id once it is shown (from inside its modal
// loop); fails the test when it never comes.
void WhenModelShown(int dialogId, std::function<void(CModelDialog&)> act, int tries = 200) {
  wxTheApp->CallAfter([dialogId, act, tries] {
    if (CModelDialog* d = ShownModel(dialogId)) {
      ASSERT_TRUE(PumpUntil([d] { return d->IsShownOnScreen(); })) << "the dialog is not on the screen";
      GiveTheKeysTo(*d);
      act(*d);
    } else if (tries > 0) {
      WhenModelShown(dialogId, act, tries - 1);
    } else {
      ADD_FAILURE() << "dialog " << dialogId << " was not shown";
    }
  });
}

wxWindow& Control(wxWindow& dialog, int id) {
  wxWindow* w = dialog.FindWindow(id);
  if (!w) throw std::runtime_error("no control " + std::to_string(id));
  return *w;
}

class DialogFields : public guitest::DesktopTest {
 protected:
  // In the user's locale, as the program takes it when it starts (the test
  // program's toolkit leaves the C locale, in which the X input method
  // gives no Chinese character).
  static void SetUpTestSuite() {
    SetUpDesktopLanguage();
    guitest::DesktopTest::SetUpTestSuite();
  }
  void SetUp() override { QZN_REQUIRE_PROGRAM("xdotool"); }

  // What is typed replaces the field's text, as a user selects it and types.
  static void TypeInto(CModelDialog& d, int id, const std::string& text) {
    wxWindow& field = Control(d, id);
    ASSERT_NO_FATAL_FAILURE(GiveTheKeysTo(d));
    ASSERT_TRUE(ClickAt(CentreOf(field)));
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &field; }))
        << "the field has not the keys: " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : -999);
    // xdotool types a Chinese character through a key it maps to it for
    // the moment and maps back after the pause that follows it; a program
    // under the X input method that reads the key after that (a busy
    // machine) finds no character on it. Typed again with a longer pause,
    // it arrives.
    for (int pause : {120, 600}) {
      ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
      ASSERT_TRUE(TypeAtPace(text, pause));
      if (PumpUntil([&] { return d.Controls().GetText(id) == text; }, 200)) break;
    }
    ASSERT_EQ(d.Controls().GetText(id), text);
  }

  // The button is clicked and the dialog says `message`: it stays, with the
  // keys in the field.
  static void RefusedOn(CModelDialog& d, int button, int field, const std::string& message) {
    host->messages.clear();
    ASSERT_TRUE(ClickAt(CentreOf(Control(d, button))));
    ASSERT_TRUE(PumpUntil([] { return !host->messages.empty(); })) << "nothing was said";
    EXPECT_EQ(host->messages[0], message);
    EXPECT_EQ(host->messages.size(), 1u);
    EXPECT_TRUE(d.IsShown());
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &Control(d, field); })) << "the field has not the keys";
  }
};

// A scan with five lines (lengths 2 to 20, a square) on layer "0".
CQznDoc* OpenWithLines(CImageWindow* w) {
  if (!w) return nullptr;
  CQznDoc* doc = w->View().Document();
  qzntest::AddLine(doc->m_lines, {{10, 10}, {11, 10}, {12, 10}});
  qzntest::AddLine(doc->m_lines, {{10, 20}, {15, 20}});
  qzntest::AddLine(doc->m_lines, {{10, 30}, {19, 30}});
  qzntest::AddLine(doc->m_lines, {{10, 40}, {30, 40}});
  qzntest::AddLine(doc->m_lines, {{50, 50}, {60, 50}, {60, 60}, {50, 60}, {50, 50}});
  doc->m_lines.m_nModified = 0;
  return doc;
}

// "应用" with a word or a number out of range in the field: the message of
// "确定", the dialog kept with the keys in the field, no line changed, no
// layer made, "应用" still there; "确定" says the same and stays.
TEST_F(DialogFields, ApplyRefusesWhatOKRefusesAndDoesNothing) {
  CQznDoc* doc = OpenWithLines(OpenFromDialog(WriteScan("apply.tif", 120, 80, viewtest::Kind::kGrey)));
  ASSERT_NE(doc, nullptr);
  const auto before = qzntest::Lines(doc->m_lines);
  const struct {
    int command, dialog, field, apply;
    const char *typed, *message;
  } cases[] = {
      {cmd::kVectorRemoveLines, CRemoveLinesDlg::kId, CRemoveLinesDlg::kMaximum, CRemoveLinesDlg::kApply, "十",
       "请输入一个整数。"},
      {cmd::kVectorRemoveLines, CRemoveLinesDlg::kId, CRemoveLinesDlg::kMaximum, CRemoveLinesDlg::kApply, "-12",
       "请输入一个整数在 1 和 100000 之间。"},
      {cmd::kVectorSmooth, CSmoothLinesDlg::kId, CSmoothLinesDlg::kThreshold, CSmoothLinesDlg::kApply, "abc",
       "请输入一个数字。"},
      {cmd::kVectorClosePolygons, CClosePolygonDlg::kId, CClosePolygonDlg::kGap, CClosePolygonDlg::kApply, "abc",
       "请输入一个整数。"},
      {cmd::kVectorClosePolygons, CClosePolygonDlg::kId, CClosePolygonDlg::kGap, CClosePolygonDlg::kApply, "-5",
       "请输入一个整数在 0 和 100000 之间。"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("\"") + k.typed + "\" in dialog " + std::to_string(k.dialog));
    bool shown = false;
    WhenModelShown(k.dialog, [&](CModelDialog& d) {
      shown = true;
      [&] {
        ASSERT_NO_FATAL_FAILURE(TypeInto(d, k.field, k.typed));
        ASSERT_NO_FATAL_FAILURE(RefusedOn(d, k.apply, k.field, k.message));
        EXPECT_EQ(qzntest::Lines(doc->m_lines), before);
        EXPECT_EQ(doc->m_lines.m_nModified, 0);
        EXPECT_EQ(doc->m_layers.GetCount(), 1);
        EXPECT_TRUE(Control(d, k.apply).IsEnabled());
        guitest::Screenshot(d, "apply-refused-" + std::to_string(k.dialog));
        ASSERT_NO_FATAL_FAILURE(RefusedOn(d, wxID_OK, k.field, k.message));
        EXPECT_EQ(qzntest::Lines(doc->m_lines), before);
        EXPECT_EQ(doc->m_layers.GetCount(), 1);
      }();
      d.PressCancel();
    });
    EXPECT_TRUE(MainFrame()->Dispatch(k.command));
    EXPECT_TRUE(shown);
    EXPECT_EQ(qzntest::Lines(doc->m_lines), before);
    EXPECT_EQ(doc->m_layers.GetCount(), 1);
  }
}

// 编辑 > 定义图层 > 线型: in pixels, 12.5 is refused with the range of whole
// pixels (it was stored as 13 without a word); 12 is taken.
TEST_F(DialogFields, TheLineWidthTakesWholePixels) {
  CImageWindow* w = OpenFromDialog(WriteScan("width.tif", 120, 80, viewtest::Kind::kGrey));
  ASSERT_NE(w, nullptr);
  CQznDoc* doc = w->View().Document();
  bool shown = false;
  WhenModelShown(CLayerManageDlg::kId, [&](CModelDialog& d) {
    shown = true;
    [&] {
      auto* list = dynamic_cast<CLayerListBox*>(&Control(d, CLayerManageDlg::kList));
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(ClickAt(list->ClientToScreen(wxPoint(30, list->RowHeight() / 2))));
      ASSERT_TRUE(PumpUntil([&] { return d.Controls().GetSelItems(CLayerManageDlg::kList) == std::vector<int>{0}; }))
          << "the click did not choose layer 0";
      bool typed = false;
      WhenModelShown(CLineTypeDlg::kId, [&](CModelDialog& lt) {
        typed = true;
        [&] {
          EXPECT_EQ(lt.Controls().GetText(CLineTypeDlg::kWidth), "1");
          ASSERT_NO_FATAL_FAILURE(TypeInto(lt, CLineTypeDlg::kWidth, "12.5"));
          ASSERT_NO_FATAL_FAILURE(RefusedOn(lt, wxID_OK, CLineTypeDlg::kWidth, "请输入一个整数在 1 和 1000 之间。"));
          guitest::Screenshot(lt, "line-width-refused");
          ASSERT_NO_FATAL_FAILURE(TypeInto(lt, CLineTypeDlg::kWidth, "12"));
          host->messages.clear();
          ASSERT_TRUE(ClickAt(CentreOf(Control(lt, wxID_OK))));
          ASSERT_TRUE(PumpUntil([&] { return !lt.IsModal(); })) << "确定 did not close the dialog";
        }();
        if (lt.IsModal()) lt.PressCancel();
      });
      // The button's own click: its dialog runs modally inside the click.
      guitest::Click(d, CLayerManageDlg::kLineType);
      EXPECT_TRUE(typed);
      EXPECT_TRUE(host->messages.empty()) << host->messages[0];
      auto& model = dynamic_cast<CLayerManageDlg&>(d.Model());
      EXPECT_EQ(model.working.GetAt(0).m_nWidth, 12);
    }();
    d.PressOK();
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kEditDefineLayers));
  EXPECT_TRUE(shown);
  EXPECT_EQ(doc->m_layers.GetAt(0).m_nWidth, 12);
}

// The caption row as it draws itself on the dialog's background (the
// colour the display shows just left of it, in the dialog's margin).
wxImage HeaderPicture(CLayerListHeader& header) {
  const wxPoint at = header.ClientToScreen(wxPoint(0, 0));
  const wxImage margin = guitest::ScreenPixels(wxRect(at.x - 3, at.y + header.GetClientSize().y / 2, 1, 1));
  const wxSize size = header.GetClientSize();
  wxBitmap picture(size.x, size.y, 24);
  {
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(wxColour(margin.GetRed(0, 0), margin.GetGreen(0, 0), margin.GetBlue(0, 0))));
    dc.Clear();
    header.Draw(dc);
  }
  return picture.ConvertToImage();
}

// 编辑 > 定义图层, opened three times over the scan: each time the caption
// row shows its captions on the dialog's background (under the X input
// method it kept the picture that lay under the dialog).
TEST_F(DialogFields, TheCaptionRowOfTheLayerDialogShowsItself) {
  ASSERT_NE(OpenFromDialog(WriteScan("captions.tif", 900, 700, viewtest::Kind::kGrey)), nullptr);
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    bool shown = false;
    WhenModelShown(CLayerManageDlg::kId, [&](CModelDialog& d) {
      shown = true;
      CLayerListHeader* header = nullptr;
      for (wxWindow* c : d.GetChildren())
        if ((header = dynamic_cast<CLayerListHeader*>(c))) break;
      if (!header) {
        ADD_FAILURE() << "no caption row";
      } else {
        const wxRect r(header->ClientToScreen(wxPoint(0, 0)), header->GetClientSize());
        long differ = 0;
        EXPECT_TRUE(PumpUntil([&] { return (differ = guitest::Differing(HeaderPicture(*header), guitest::ScreenPixels(r))) == 0; },
                              200))
            << differ << " pixels of the caption row on the screen are not its captions";
        guitest::Screenshot(d, "layer-captions-" + std::to_string(opening));
      }
      d.PressCancel();
    });
    EXPECT_TRUE(MainFrame()->Dispatch(cmd::kEditDefineLayers));
    EXPECT_TRUE(shown);
  }
}

// How far the list lets itself be scrolled sideways, in pixels: its own
// scroll range beyond what it shows.
double SidewaysScroll(wxListBox& list) {
  GtkAdjustment* a = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(list.m_treeview));
  return a ? gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a) : -1;
}

// 图像 > 镶嵌: a short path and one wider than the list; the list scrolls
// sideways to show the long one. Chosen (a click on the first entry, then
// Down) and removed with 移除, the list no longer scrolls, and scrolling it
// moves nothing.
TEST_F(DialogFields, TheMosaicListScrollsOnlyAsFarAsItsWidestEntry) {
  const std::string a = WriteScan("a.tif", 20, 10, viewtest::Kind::kGrey);
  const std::filesystem::path folder =
      std::filesystem::path(dir->file("一个很长的文件夹名称用来测试水平滚动条是否出现在列表框里面")) / "第二层目录也很长很长很长";
  std::filesystem::create_directories(folder);
  const std::string b = (folder / "b.tif").string();
  std::filesystem::copy_file(a, b, std::filesystem::copy_options::overwrite_existing);
  bool shown = false;
  WhenModelShown(CMosaicDlg::kId, [&](CModelDialog& d) {
    shown = true;
    [&] {
      auto* list = dynamic_cast<wxListBox*>(&Control(d, CMosaicDlg::kList));
      ASSERT_NE(list, nullptr);
      for (const std::string& path : {a, b}) {
        host->fileAnswers.push_back({path});
        const unsigned count = list->GetCount();
        ASSERT_TRUE(ClickAt(CentreOf(Control(d, CMosaicDlg::kAdd))));
        ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == count + 1; })) << "添加图像 added nothing";
      }
      EXPECT_TRUE(PumpUntil([&] { return SidewaysScroll(*list) > 100; }))
          << "the long path cannot be scrolled into view: " << SidewaysScroll(*list);
      guitest::Screenshot(d, "mosaic-list-two");
      ASSERT_TRUE(ClickAt(list->ClientToScreen(wxPoint(40, 6))));
      ASSERT_TRUE(Xdotool({"key", "Down"}));
      ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == 1; })) << "the long entry is not chosen";
      ASSERT_TRUE(ClickAt(CentreOf(Control(d, CMosaicDlg::kRemove))));
      ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 1; })) << "移除 removed nothing";
      EXPECT_TRUE(PumpUntil([&] { return SidewaysScroll(*list) <= 0; }))
          << "the list still scrolls " << SidewaysScroll(*list) << " pixels sideways";
      GtkAdjustment* h = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(list->m_treeview));
      gtk_adjustment_set_value(h, 200);
      guitest::Pump(5);
      EXPECT_EQ(gtk_adjustment_get_value(h), 0) << "the list scrolled into blank space";
      guitest::Screenshot(d, "mosaic-list-one");
    }();
    d.PressCancel();
  });
  EXPECT_TRUE(MainFrame()->Dispatch(cmd::kImageMosaic));
  EXPECT_TRUE(shown);
}

TEST(DialogFieldsUnderOpenbox, InChineseUnderTheXInputMethodAndWithoutALocale) {
  typingtest::RunInChineseAndWithoutALocale("DialogFields.*");
}

}  // namespace
