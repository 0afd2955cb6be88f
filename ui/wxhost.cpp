#include "ui/wxhost.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>  // before the generic dialog, which builds on its base

#include <wx/generic/msgdlgg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/utils.h>

#include "resources/strings.h"
#include "ui/core/textwrap.h"
#include "ui/mainframe.h"
#include "ui/wxtext.h"
#include "widgets/titlebar.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace qzn {

namespace text = res::text;

std::string WxWildcard(const std::string& filter) {
  std::string out;
  for (const FileFilter& f : SplitFileFilter(filter)) {
    if (!out.empty()) out += '|';
    out += f.description + '|' + f.patterns;
  }
  return out;
}

namespace {

// The desktop's own message box sizes itself to the message alone, so a
// short question leaves too little title bar for the program's name ("QZ…
// ws"). This one is drawn by the toolkit (with its stock buttons in the
// user's language) and is at least as wide as its title needs.
class CMessageBox : public wxGenericMessageDialog {
 public:
  using wxGenericMessageDialog::wxGenericMessageDialog;

 protected:
  void AddMessageDialogDetails(wxSizer* sizer) override { sizer->Add(TitleBarWidth(GetTitle()), 0); }
};

// A message as the box shows it: broken into lines no wider than 40
// characters' height, nor than five eighths of the screen the main window is
// on, as the desktop's message box breaks a long message, so that one long
// help text makes no box wider than a small screen.
wxString MessageLines(const std::string& text) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  // The screen of the main window; the first one before it is made.
  const int display = MainFrame() ? wxDisplay::GetFromWindow(MainFrame()) : wxNOT_FOUND;
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
  const double widest = std::min(40.0 * dc.GetCharHeight(), screen.width * 5.0 / 8.0);
  return U8(WrapText(text, widest, [&dc](std::string_view piece) {
    return static_cast<double>(dc.GetTextExtent(U8(piece)).x);
  }));
}

// Whether the desktop knows a file type by this extension (its shared MIME
// database), as the desktop the program was designed for knows the types
// registered with it: a typed name with such an extension is kept as typed.
bool DesktopKnowsExtension(const std::string& ext) {
  const std::string name = "x." + ext;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  const bool known = type && !g_content_type_is_unknown(type);
  g_free(type);
  return known;
}

// The file types of a shown save dialog at work: choosing a type changes the
// extension of the name in the name field (NameForChosenType), and the name
// is made the one the dialog gives back (SaveDialogPath) as the user accepts
// it, before the toolkit looks whether that file exists, so the question
// about replacing a file is asked about the file that will be written.
class CSaveTypes {
 public:
  CSaveTypes(wxFileDialog& dlg, const FileDialogRequest& request) : m_dlg(dlg), m_request(request) {
    m_chooser = GTK_FILE_CHOOSER(dlg.GetHandle());
    if (!m_chooser) return;
    m_changed = g_signal_connect(m_chooser, "notify::filter", G_CALLBACK(TypeChosen), this);
    m_response = g_signal_lookup("response", GTK_TYPE_DIALOG);
    if (m_response) m_hook = g_signal_add_emission_hook(m_response, 0, Responding, this, nullptr);
  }
  ~CSaveTypes() {
    if (m_hook) g_signal_remove_emission_hook(m_response, m_hook);
    if (m_changed) g_signal_handler_disconnect(m_chooser, m_changed);
  }
  CSaveTypes(const CSaveTypes&) = delete;
  CSaveTypes& operator=(const CSaveTypes&) = delete;

 private:
  std::string ShownName() const {
    gchar* name = gtk_file_chooser_get_current_name(m_chooser);
    std::string out = name ? name : "";
    g_free(name);
    return out;
  }
  void Show(const std::string& was, const std::string& name) {
    if (name != was) gtk_file_chooser_set_current_name(m_chooser, name.c_str());
  }

  static void TypeChosen(GObject*, GParamSpec*, gpointer self) {
    auto* t = static_cast<CSaveTypes*>(self);
    const std::string name = t->ShownName();
    t->Show(name, NameForChosenType(name, t->m_request.filter, t->m_dlg.GetFilterIndex()));
  }
  static gboolean Responding(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
    auto* t = static_cast<CSaveTypes*>(self);
    if (count < 2 || g_value_get_object(&values[0]) != G_OBJECT(t->m_chooser) ||
        g_value_get_int(&values[1]) != GTK_RESPONSE_ACCEPT)
      return TRUE;
    const std::string name = t->ShownName();
    if (!name.empty())
      t->Show(name, SaveDialogPath(name, t->m_request, t->m_dlg.GetFilterIndex(), DesktopKnowsExtension));
    return TRUE;  // stays for the answers still to come
  }

  wxFileDialog& m_dlg;
  const FileDialogRequest& m_request;
  GtkFileChooser* m_chooser = nullptr;
  gulong m_changed = 0;
  guint m_response = 0;
  gulong m_hook = 0;
};

}  // namespace

int CWxHost::MessageBox(const std::string& text, unsigned style) {
  messages.push_back(text);
  if (scripted) {
    if (answers.empty() || (style & 0xF) == MB_OK) return DefaultAnswer(style);
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  long wxStyle = 0;
  switch (style & 0xF) {
    case MB_OKCANCEL: wxStyle = wxOK | wxCANCEL; break;
    case MB_YESNO: wxStyle = wxYES_NO; break;
    case MB_YESNOCANCEL: wxStyle = wxYES_NO | wxCANCEL; break;
    default: wxStyle = wxOK; break;
  }
  switch (style & 0xF0) {
    case MB_ICONSTOP: wxStyle |= wxICON_ERROR; break;
    case MB_ICONQUESTION: wxStyle |= wxICON_QUESTION; break;
    case MB_ICONEXCLAMATION: wxStyle |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: wxStyle |= wxICON_INFORMATION; break;
    default: break;
  }
  if ((style & 0xF00) == MB_DEFBUTTON2) wxStyle |= (style & 0xF) == MB_OKCANCEL ? wxCANCEL_DEFAULT : wxNO_DEFAULT;
  CMessageBox dlg(MainFrame(), MessageLines(text), U8(res::LoadString(res::kStrAppTitle)), wxStyle);
  // Esc and the box's close box are 取消 where the box has it and 否 where
  // it has 是 and 否 alone, never 是: the toolkit takes them for the first
  // button of a box without 取消.
  if ((wxStyle & wxYES_NO) && !(wxStyle & wxCANCEL)) dlg.SetEscapeId(wxID_NO);
  switch (dlg.ShowModal()) {
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_CANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

FileDialogResult CWxHost::AskFiles(const FileDialogRequest& request) {
  fileDialogs.push_back(request);
  FileDialogResult result;
  if (scripted) {
    if (fileAnswers.empty()) return result;
    result.paths = fileAnswers.front();
    fileAnswers.pop_front();
    result.accepted = !result.paths.empty();
    return result;
  }
  long style = request.kind == FileDialogKind::save ? wxFD_SAVE : wxFD_OPEN;
  if (request.flags & OFN_OVERWRITEPROMPT && request.kind == FileDialogKind::save) style |= wxFD_OVERWRITE_PROMPT;
  if (request.flags & OFN_FILEMUSTEXIST && request.kind == FileDialogKind::open) style |= wxFD_FILE_MUST_EXIST;
  if (request.flags & OFN_ALLOWMULTISELECT && request.kind == FileDialogKind::open) style |= wxFD_MULTIPLE;
  const bool pattern = request.fileName.find('*') != std::string::npos;
  std::string dir, name;
  if (!pattern && !request.fileName.empty()) {
    const std::filesystem::path p(request.fileName);
    dir = p.parent_path().string();
    name = p.filename().string();
  }
  // The dialog is the desktop's: its title in the desktop's language too.
  const wxString title =
      wxGetStockLabel(request.kind == FileDialogKind::save ? wxID_SAVEAS : wxID_OPEN, wxSTOCK_WITHOUT_ELLIPSIS);
  wxFileDialog dlg(MainFrame(), title, U8(dir), U8(name), U8(WxWildcard(request.filter)), style);
  // Once its modal loop runs the dialog asks to be the active window: a
  // window manager may otherwise map it under the main window when both come
  // up together (the open dialog at start), leaving a main window that takes
  // no input and a dialog nobody sees.
  dlg.CallAfter([&dlg] { dlg.Raise(); });
  std::optional<CSaveTypes> types;
  if (request.kind == FileDialogKind::save) types.emplace(dlg, request);
  if (dlg.ShowModal() != wxID_OK) return result;
  wxArrayString paths;
  if (style & wxFD_MULTIPLE)
    dlg.GetPaths(paths);
  else
    paths.Add(dlg.GetPath());
  for (const wxString& p : paths) {
    std::string path = FromWx(p);
    if (request.kind == FileDialogKind::save)
      path = SaveDialogPath(path, request, dlg.GetFilterIndex(), DesktopKnowsExtension);
    result.paths.push_back(path);
  }
  result.accepted = !result.paths.empty();
  result.filterIndex = dlg.GetFilterIndex() + 1;
  return result;
}

void CWxHost::BeginWait() {
  if (m_waitDepth++ == 0) wxBeginBusyCursor();
}

void CWxHost::EndWait() {
  if (m_waitDepth == 0) return;  // unbalanced: ignored
  if (--m_waitDepth == 0) wxEndBusyCursor();
}

bool CWxHost::HasProgressBar() const { return MainFrame() != nullptr; }
void CWxHost::ProgressBegin() {
  if (CMainFrame* f = MainFrame()) f->ProgressBegin();
}
void CWxHost::ProgressRange(std::int64_t low, std::int64_t high) {
  if (CMainFrame* f = MainFrame()) f->ProgressRange(low, high);
}
void CWxHost::ProgressPos(std::int64_t pos) {
  if (CMainFrame* f = MainFrame()) f->ProgressPos(pos);
}
void CWxHost::ProgressEnd() {
  if (CMainFrame* f = MainFrame()) f->ProgressEnd();
}

void CWxHost::SetStatusText(const std::string& text) {
  if (CMainFrame* f = MainFrame()) f->SetMessageText(text);
}

void CWxHost::UpdateLayerBar(CQznDoc* doc) {
  if (CMainFrame* f = MainFrame()) f->LayerCombo()->FillLayers(doc);
}

}  // namespace qzn
