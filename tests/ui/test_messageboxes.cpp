// The message boxes as the user meets them: a short box is wide enough for
// its whole title in the window manager's title bar; Esc and the box's
// close box never answer 是; closing a tab or quitting with a modified
// image asks "图像已经修改，保存吗?" with 是, 否 and 取消, and only 是 writes a
// file, while Esc, the close box and 取消 keep the tab and its modified
// image (and end the quitting). Without a window manager and under openbox.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>  // before the generic dialog, which builds on its base

#include <wx/generic/msgdlgg.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/settings.h>
#include <wx/weakref.h>

// Before the X11 headers, whose macros (Status, None) it would meet.
#include "tests/ui/own_display.h"

#include "app/qzndoc.h"
#include "platform/profile.h"
#include "raster/imagefile.h"
#include "resources/commands.h"
#include "resources/messages_app.h"
#include "resources/messages_batchdialogs.h"
#include "resources/messages_viewcommands.h"
#include "resources/strings.h"
#include "tests/ui/gui_test_util.h"
#include "ui/app.h"
#include "ui/imagewindow.h"
#include "ui/mainframe.h"
#include "ui/tabs.h"
#include "widgets/titlebar.h"

#include <X11/Xatom.h>
#include <gtk/gtk.h>
#undef Status  // Xlib's type, the name of Child's report

using namespace qzn;
using guitest::Pump;
using guitest::PumpUntil;
using guitest::Xdotool;

namespace {

// What the user does at a message box.
enum class Input { kEsc, kCloseBox, kNo, kYes, kCancel, kOk };

const char* Name(Input in) {
  switch (in) {
    case Input::kEsc: return "Esc";
    case Input::kCloseBox: return "the close box";
    case Input::kNo: return "否";
    case Input::kYes: return "是";
    case Input::kCancel: return "取消";
    case Input::kOk: return "确定";
  }
  return "?";
}

// The close box of a window's title bar, as the display delivers it: the
// window manager's request to close (openbox sends the window what its
// close box sends), or without one the message a close box sends.
void PressCloseBox(wxTopLevelWindow& w) {
  Display* d = wxGetX11Display();
  const Window root = DefaultRootWindow(d);
  const Atom wmCheck = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const bool managed = XGetWindowProperty(d, root, wmCheck, 0, 1, False, AnyPropertyType, &type, &format, &items,
                                          &left, &data) == Success &&
                       items > 0;
  if (data) XFree(data);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = guitest::XWindowOf(&w);
  e.xclient.format = 32;
  if (managed) {
    e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // from a pager or a user's tool
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  }
  XFlush(d);
}

wxPoint Centre(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

bool ClickOnScreen(const wxPoint& at) {
  return Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

// The window manager's title bar over a window, on the screen; empty
// without one.
wxRect TitleBarOnScreen(wxTopLevelWindow& w) {
  GdkWindow* window = w.GetHandle() ? gtk_widget_get_window(w.GetHandle()) : nullptr;
  if (!window) return wxRect();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(window, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  return y > frame.y ? wxRect(frame.x, frame.y, frame.width, y - frame.y) : wxRect();
}

// Whether the window manager has made the window the active one (and so
// draws its title bar as active); true without a window manager.
bool ActiveForWindowManager(wxTopLevelWindow& w) {
  Display* d = wxGetX11Display();
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &items, &left, &data) != Success)
    return true;
  const bool none = items == 0 || !data;
  const unsigned long active = none ? 0 : *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return none || active == guitest::XWindowOf(&w);
}

// Whether every pixel of the title's lettering, as the window manager draws
// it in a title bar wide enough for any title, is found again at one place
// in another of its title bars (both bars active, so their backgrounds are
// the same). A title cut short ("QZN for... indows") is not.
bool ShowsWholeTitleOf(const wxImage& bar, const wxImage& wide) {
  const int h = std::min(bar.GetHeight(), wide.GetHeight());
  auto differs = [](const wxImage& a, int ax, int ay, const wxImage& b, int bx, int by, int tolerance) {
    return std::abs(a.GetRed(ax, ay) - b.GetRed(bx, by)) > tolerance ||
           std::abs(a.GetGreen(ax, ay) - b.GetGreen(bx, by)) > tolerance ||
           std::abs(a.GetBlue(ax, ay) - b.GetBlue(bx, by)) > tolerance;
  };
  // The lettering of the wide bar: what differs from the bar's background
  // (a gradient from top to bottom) between the icon on the left and the
  // buttons on the right.
  const int from = 2 * h, to = wide.GetWidth() - 7 * h;
  std::vector<wxPoint> ink;
  for (int y = 0; y < h; ++y)
    for (int x = from; x < to; ++x)
      if (differs(wide, x, y, wide, from, y, 24)) ink.emplace_back(x, y);
  if (ink.size() < 20) return false;  // no lettering found: nothing to compare
  int left = to, right = from;
  for (const wxPoint& p : ink) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
  }
  // The lettering somewhere in the other bar, give or take the smoothing of
  // its edges.
  for (int shift = -left; shift + right < bar.GetWidth(); ++shift) {
    std::size_t same = 0;
    for (const wxPoint& p : ink)
      if (!differs(bar, p.x + shift, p.y, wide, p.x, p.y, 48)) ++same;
    if (same * 100 >= ink.size() * 97) return true;
  }
  return false;
}

void SaveArtifact(const wxImage& image, const std::string& name) {
  const std::filesystem::path out = std::filesystem::path(QZN_BINARY_DIR) / "artifacts" / (name + ".png");
  std::filesystem::create_directories(out.parent_path());
  image.SaveFile(out.string(), wxBITMAP_TYPE_PNG);
}

// Answers the message box shown, as the user would: the key, the close
// box, or a click on the button.
void Answer(wxDialog& box, Input in) {
  // The box has the keys once it is active; without a window manager
  // nobody gives them, so the box asks for them as a user's click would.
  if (!PumpUntil([&] { return box.IsActive(); }, 100)) box.Raise();
  ASSERT_TRUE(PumpUntil([&] { return box.IsActive(); })) << "the box never had the keys";
  Pump(3);
  switch (in) {
    case Input::kEsc: ASSERT_TRUE(Xdotool("key Escape")); break;
    case Input::kCloseBox: PressCloseBox(box); break;
    default: {
      const int id = in == Input::kNo      ? wxID_NO
                     : in == Input::kYes   ? wxID_YES
                     : in == Input::kOk    ? wxID_OK
                                           : wxID_CANCEL;
      wxWindow* button = box.FindWindow(id);
      ASSERT_NE(button, nullptr) << "the box has no " << Name(in);
      ASSERT_TRUE(ClickOnScreen(Centre(button->GetScreenRect())));
    }
  }
}

// The window's host with the real message boxes, each answered with the
// next of `inputs` once it is on the screen; file dialogs are scripted.
class AnsweringHost : public guitest::RealQuestionsHost {
 public:
  // Each question with its style and the answer it got.
  std::vector<CScriptedHost::Message> asked;
  std::deque<Input> inputs;
  int MessageBox(const std::string& text, unsigned style) override {
    if (scripted) return CWxHost::MessageBox(text, style);
    if (inputs.empty()) {
      ADD_FAILURE() << "an unexpected message: " << text;
      inputs.push_back(Input::kEsc);
    }
    const Input in = inputs.front();
    inputs.pop_front();
    guitest::WhenShown<wxGenericMessageDialog>([in](wxGenericMessageDialog& d) { Answer(d, in); });
    const int answer = CWxHost::MessageBox(text, style);
    asked.push_back({text, style, answer});
    return answer;
  }
};

class AnsweredQuestions : public ::testing::Test {
 protected:
  qzntest::TempDir dir;
  AnsweringHost host;
  std::unique_ptr<CProfileStore> profile;

  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    SetHost(&host);
    profile = std::make_unique<CProfileStore>(CProfileStore::DefaultPath());
    SetProfile(profile.get());
  }
  void TearDown() override {
    EndDesktop();
    SetProfile(nullptr);
    SetHost(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }
  static void StartDesktop() {
    CDesktop* d = CreateDesktop();
    d->frame->SetSize(0, 0, 1280, 800);
    d->frame->Show();
    Pump(20);
  }
  // Closes what is left, every question answered 否.
  void EndDesktop() {
    host.scripted = true;
    host.answers.assign(8, IDNO);
    if (Desktop()) DestroyDesktop();
    Pump(20);
    host.scripted = false;
  }
  static CQznDoc* DocOf(wxWindow* tab) {
    CImageWindow* w = ImageWindowOf(tab);
    return w ? w->View().Document() : nullptr;
  }
  // The files of the test's folder (the profile's folder aside).
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
  }
};

}  // namespace

TEST_F(AnsweredQuestions, AShortBoxIsWideEnoughForItsWholeTitle) {
  QZN_REQUIRE_PROGRAM("xdotool");
  StartDesktop();
  const wxString title = U8(res::LoadString(res::kStrAppTitle));
  // Where a window manager frames the windows: its title bar over a
  // window as wide as a screen's half, the whole title in it.
  wxImage wide;
  {
    wxDialog reference(MainFrame(), wxID_ANY, title);
    reference.SetClientSize(800, 40);
    reference.Show();
    reference.Raise();
    if (PumpUntil([&] {
          return reference.IsActive() && ActiveForWindowManager(reference) && TitleBarOnScreen(reference).height > 0;
        })) {
      Pump(20);
      wide = guitest::ScreenPixels(TitleBarOnScreen(reference));
      SaveArtifact(wide, "title-bar-wide");
    }
  }
  Pump(20);

  bool seen = false;
  guitest::WhenShown<wxGenericMessageDialog>([&](wxGenericMessageDialog& box) {
    seen = true;
    ASSERT_TRUE(PumpUntil([&] { return box.IsActive() && ActiveForWindowManager(box); }) ||
                (box.Raise(), PumpUntil([&] { return box.IsActive() && ActiveForWindowManager(box); })));
    Pump(20);
    // As wide as its title in the title bar's bold type and the window
    // manager's icon and buttons beside it.
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.MakeBold();
    wxClientDC dc(&box);
    dc.SetFont(bold);
    const wxSize text = dc.GetTextExtent(box.GetTitle());
    EXPECT_GE(box.GetSize().x, TitleBarWidth(box.GetTitle()));
    EXPECT_GE(box.GetClientSize().x, text.x + 4 * text.y) << "no room for the title beside the icon and buttons";
    // The title as the window manager shows it: whole.
    if (wide.IsOk()) {
      const wxImage bar = guitest::ScreenPixels(TitleBarOnScreen(box));
      SaveArtifact(bar, "title-bar-short-box");
      EXPECT_TRUE(ShowsWholeTitleOf(bar, wide)) << "the title is cut (build/artifacts/title-bar-short-box.png)";
    }
    guitest::Screenshot(box, "short-message-box");
    Answer(box, Input::kOk);
  });
  // The window's own box, answered above.
  EXPECT_EQ(host.CWxHost::MessageBox(res::text::kDespeckleFailed, MB_OK | MB_ICONSTOP), IDOK);
  EXPECT_TRUE(seen);
}

TEST_F(AnsweredQuestions, ALongMessageIsBrokenIntoLinesAndTheBoxFitsTheScreen) {
  // The batch dialog's help, one line of 110 characters: a box as wide as
  // the line would not fit a small screen. Broken into lines as the
  // desktop's box breaks them, every character of it still shown.
  StartDesktop();
  std::string help;
  for (const char* piece : res::text::kBatchHelpPieces) help += piece;
  bool seen = false;
  guitest::WhenShown<wxGenericMessageDialog>([&](wxGenericMessageDialog& box) {
    seen = true;
    ASSERT_TRUE(PumpUntil([&] { return box.IsShownOnScreen(); }));
    Pump(10);
    const int display = wxDisplay::GetFromWindow(MainFrame());
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    EXPECT_LE(box.GetSize().x, screen.width * 3 / 4) << "a box of one long line";
    // The labels show the message in lines, nothing left out.
    std::string shown;
    int lines = 0;
    for (wxWindow* w : box.GetChildren())
      if (auto* label = dynamic_cast<wxStaticText*>(w)) {
        const std::string text = label->GetLabel().ToStdString(wxConvUTF8);
        for (const char c : text)
          if (c == '\n')
            ++lines;
          else if (c != ' ')
            shown += c;
        ++lines;
      }
    std::string bare;
    for (const char c : help)
      if (c != ' ') bare += c;
    EXPECT_EQ(shown, bare);
    EXPECT_GE(lines, 2);
    guitest::Screenshot(box, "long-message-box");
    Answer(box, Input::kOk);
  });
  EXPECT_EQ(host.CWxHost::MessageBox(help, MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_TRUE(seen);
}

TEST_F(AnsweredQuestions, EscAndTheCloseBoxNeverMeanYes) {
  QZN_REQUIRE_PROGRAM("xdotool");
  StartDesktop();
  struct Case {
    unsigned style;
    Input input;
    int answer;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONQUESTION, Input::kEsc, IDNO},
      {MB_YESNO | MB_ICONQUESTION, Input::kCloseBox, IDNO},
      {MB_YESNO | MB_ICONQUESTION, Input::kYes, IDYES},
      {MB_YESNOCANCEL | MB_ICONQUESTION, Input::kEsc, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION, Input::kCloseBox, IDCANCEL},
      {MB_OKCANCEL, Input::kEsc, IDCANCEL},
      {MB_OKCANCEL, Input::kCloseBox, IDCANCEL},
      {MB_OK | MB_ICONSTOP, Input::kEsc, IDOK},
      {MB_OK | MB_ICONSTOP, Input::kCloseBox, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style << ", " << Name(c.input));
    host.inputs = {c.input};
    EXPECT_EQ(host.MessageBox(res::text::kAskSaveImage, c.style), c.answer);
    EXPECT_TRUE(host.inputs.empty());
  }
}

TEST_F(AnsweredQuestions, AModifiedImageIsWrittenOnlyOnYesAndCancelKeepsItsTab) {
  QZN_REQUIRE_PROGRAM("xdotool");
  struct Row {
    bool quitting;  // the main window's close box, else the tab's
    Input input;    // at "图像已经修改，保存吗?"
    bool goes;      // the tab (and when quitting the window) closes
  };
  std::vector<Row> rows;
  for (bool quitting : {false, true})
    for (const auto& [input, goes] : std::vector<std::pair<Input, bool>>{{Input::kEsc, false},
                                                                         {Input::kCloseBox, false},
                                                                         {Input::kCancel, false},
                                                                         {Input::kNo, true},
                                                                         {Input::kYes, true}})
      rows.push_back({quitting, input, goes});

  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << (row.quitting ? "quitting, " : "the tab's close box, ") << Name(row.input));
    StartDesktop();
    host.fileAnswers.clear();
    // A scan opened from the open dialog and made negative.
    auto made = viewtest::MakeDoc(120, 90, viewtest::Kind::kGrey);
    const std::string scanName = "scan" + std::to_string(++n) + ".tif";
    const std::string scan = dir.file(scanName);
    ASSERT_EQ(WriteTiffImage(scan, made->m_image, 0), 1);
    const std::vector<std::uint8_t> scanBytes = qzntest::ReadFileBytes(scan);
    host.fileAnswers.push_back({scan});
    ASSERT_TRUE(MainFrame()->Dispatch(cmd::kFileOpen));
    Pump();
    CImageWindow* image = MainFrame()->ActiveImageWindow();
    ASSERT_NE(image, nullptr);
    const wxWeakRef<wxMDIChildFrame> tab(dynamic_cast<wxMDIChildFrame*>(image->GetParent()));
    ASSERT_TRUE(MainFrame()->Dispatch(cmd::kImageNegate));
    CQznDoc* doc = DocOf(tab);
    ASSERT_EQ(doc->m_nImageModified, 1);
    ASSERT_FALSE(doc->IsDataModified());
    auto negated = [&](CQznDoc& d) {
      for (int y = 0; y < 90; y += 7)
        for (int x = 0; x < 120; x += 11) {
          int now = 0, was = 0;
          d.GetPixelValue(x, y, now);
          made->GetPixelValue(x, y, was);
          if (now != 255 - was) return false;
        }
      return true;
    };
    ASSERT_TRUE(negated(*doc));
    const std::set<std::string> filesBefore = Files();
    const std::string chosen = dir.file("saved" + std::to_string(n) + ".tif");
    host.fileAnswers.push_back({chosen});
    host.fileDialogs.clear();
    host.asked.clear();
    host.inputs = {row.input};

    const wxWeakRef<CMainFrame> frame(MainFrame());
    if (row.quitting) {
      PressCloseBox(*frame);
    } else {
      const wxRect box = TabCloseBoxOnScreen(tab);
      ASSERT_GT(box.width, 0) << "the tab's close box is not on the screen";
      ASSERT_TRUE(ClickOnScreen(Centre(box)));
    }
    ASSERT_TRUE(PumpUntil([&] { return !host.asked.empty(); })) << "nothing was asked";
    if (row.goes) {
      EXPECT_TRUE(PumpUntil([&] { return !tab; })) << "the tab stayed";
      if (row.quitting) {
        EXPECT_TRUE(PumpUntil([&] { return !frame; })) << "the window stayed";
      }
    } else {
      Pump(20);
    }

    // One question, with 取消 beside 是 and 否.
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, res::text::kAskSaveImage);
    EXPECT_EQ(host.asked[0].style & 0xF, unsigned(MB_YESNOCANCEL));
    // Only 是 asks for a file, and only the file chosen is written.
    const bool saves = row.input == Input::kYes;
    EXPECT_EQ(host.fileDialogs.size(), saves ? 1u : 0u) << "a save dialog for an answer that was not 是";
    std::set<std::string> filesAfter = filesBefore;
    if (saves) filesAfter.insert(std::filesystem::path(chosen).filename().string());
    EXPECT_EQ(Files(), filesAfter);
    EXPECT_EQ(qzntest::ReadFileBytes(scan), scanBytes) << "the scan was overwritten";
    if (saves) {
      CQznDoc written;
      ASSERT_EQ(written.OnOpenDocument(chosen), 1);
      EXPECT_TRUE(negated(written)) << "the file does not hold the modified image";
    }
    if (!row.goes) {
      // The tab stays with its modified image; quitting has ended.
      ASSERT_TRUE(frame) << "the window closed";
      ASSERT_TRUE(tab) << "the tab closed";
      EXPECT_EQ(DocOf(tab)->m_nImageModified, 1);
      EXPECT_TRUE(negated(*DocOf(tab)));
      EXPECT_EQ(Desktop()->manager->GetDocumentsVector().size(), 1u);
    }
    EndDesktop();
  }
}

TEST(AnsweredQuestionsUnderOpenbox, TitlesWholeEscAndTheCloseBoxNeverYesAndOnlyYesWrites) {
  using namespace displaytest;
  QZN_REQUIRE_ORACLE(HaveTools({"Xvfb", "openbox", "xdotool"}), "Xvfb, openbox and xdotool");
  RerunUnderOpenbox("AnsweredQuestions.*");
}
