/*
 * Builds the customise-keys dialog and its parts. CShortcutKeyEdit turns the key events of its box
 * into one virtual-key combination, and CKeyListBox draws the keys of the selected command.
 * CShortcutDlgHelper, once Attach has given it the manager and the controls, moves commands and
 * keys between them and the manager. The dialog only lays out controls and forwards its list and
 * buttons to the helper. EditShortcuts runs the dialog on a copy of a manager and copies the
 * result back on OK.
 */
#include "widgets/shortcutdlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "platform/host.h"
#include "resources/messages_widgets.h"
#include "widgets/core/gridtypes.h"
#include "widgets/keymap.h"
#include "widgets/wxtext.h"
#include "widgets/titlebar.h"

namespace qzn {

// ---- CShortcutKeyEdit ---------------------------------------------------------

CShortcutKeyEdit::CShortcutKeyEdit(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER) {
  // Every key goes to the capture, Tab, Enter and Esc included: none of
  // them reaches the dialog or types into the box.
  Bind(wxEVT_CHAR_HOOK, &CShortcutKeyEdit::HandleKeyDown, this);
  Bind(wxEVT_KEY_DOWN, &CShortcutKeyEdit::HandleKeyDown, this);
  // Key-up is needed so that releasing a modifier before any key is pressed drops it from the
  // display again.
  Bind(wxEVT_KEY_UP, &CShortcutKeyEdit::HandleKeyUp, this);
  Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
  // Both focus changes forget the held keys; see HandleFocus.
  Bind(wxEVT_SET_FOCUS, &CShortcutKeyEdit::HandleFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CShortcutKeyEdit::HandleFocus, this);
}

bool CShortcutKeyEdit::GetKey(std::uint16_t& key, bool& ctrl, bool& alt, bool& shift) const {
  if (!m_bKeyDefined) return false;
  key = m_wVirtKey;
  ctrl = m_bCtrlPressed;
  alt = m_bAltPressed;
  shift = m_bShiftPressed;
  return true;
}

void CShortcutKeyEdit::Clear() {
  m_bKeyDefined = false;
  m_wVirtKey = 0;
  m_bCtrlPressed = m_bAltPressed = m_bShiftPressed = false;
  ChangeValue(wxString());
}

void CShortcutKeyEdit::OnKey(int vk, bool down, bool repeat) {
  if (vk <= 0) return;  // a key without a virtual-key code cannot be stored
  // A fresh press after a finished combination starts a new one; a repeat of a key still held does
  // not, so holding the last key keeps its combination.
  if (down && !repeat && m_bKeyDefined) Clear();
  // Once a key is defined, later events, releases included, leave the combination alone: Ctrl
  // down, K down, then both released still shows Ctrl+K.
  if (!m_bKeyDefined) {
    if (vk == VK_SHIFT)
      m_bShiftPressed = down;
    else if (vk == VK_CONTROL)
      m_bCtrlPressed = down;
    else if (vk == VK_MENU)
      m_bAltPressed = down;
    else {
      // A non-modifier going up before any key is defined is only recorded and shown; only a press
      // completes the combination.
      m_wVirtKey = static_cast<std::uint16_t>(vk);
      if (down) m_bKeyDefined = true;
    }
  }
  Display();
}

void CShortcutKeyEdit::Display() {
  std::vector<std::string> parts;
  if (m_bCtrlPressed) parts.push_back("Ctrl");
  if (m_bAltPressed) parts.push_back("Alt");
  if (m_bShiftPressed) parts.push_back("Shift");
  // A key ShortcutKeyName has no name for is left out of the text but stays in m_wVirtKey.
  if (const char* name = m_wVirtKey ? ShortcutKeyName(m_wVirtKey) : nullptr) parts.push_back(name);
  std::string text;
  // Modifiers always appear as Ctrl, Alt, Shift, whatever order they were pressed in: Shift, then
  // Ctrl, then F5 shows Ctrl+Shift+F5.
  for (const std::string& p : parts) text += (text.empty() ? "" : "+") + p;
  // ChangeValue, unlike SetValue, sends no text-changed event.
  ChangeValue(U8(text));
  SetInsertionPointEnd();
}

void CShortcutKeyEdit::HandleKeyDown(wxKeyEvent& event) {
  // A repeat is a press of a key already held down. The toolkit's own
  // repeat flag cannot tell: under GTK it marks every press a repeat, and
  // the box then kept its first combination for good.
  const int vk = VkFromWxKey(event.GetKeyCode());
  // Codes outside 1 to 255 are never marked held and so never count as repeats; OnKey drops 0
  // anyway.
  const bool repeat = vk > 0 && vk < kKeys && m_held.test(static_cast<std::size_t>(vk));
  if (vk > 0 && vk < kKeys) m_held.set(static_cast<std::size_t>(vk));
  OnKey(vk, true, repeat);
}

void CShortcutKeyEdit::HandleKeyUp(wxKeyEvent& event) {
  const int vk = VkFromWxKey(event.GetKeyCode());
  if (vk > 0 && vk < kKeys) m_held.reset(static_cast<std::size_t>(vk));
  OnKey(vk, false, false);
}

void CShortcutKeyEdit::HandleFocus(wxFocusEvent& event) {
  // Keys released while the box had not the focus never came here.
  m_held.reset();
  // Skipped so the text control's own focus handling still runs.
  event.Skip();
}

// ---- CKeyListBox ----------------------------------------------------------------

CKeyListBox::CKeyListBox(wxWindow* parent, wxWindowID id)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME),
      m_crHighlight(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)),
      m_crHighlightText(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)),
      m_crGrayText(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)),
      m_crWindow(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)) {
  SetBackgroundColour(m_crWindow);
  SetItemCount(0);
  // The selected entry is drawn again when the focus comes or goes.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
}

int CKeyListBox::AddKey(const std::string& text, const CShortcutKey& key) {
  // upper_bound places a text after any equal ones, so equal texts keep the order they were added;
  // adding "B" to "A", "C" returns index 1.
  auto at = std::upper_bound(m_items.begin(), m_items.end(), text,
                             [](const std::string& t, const CItem& item) { return t < item.text; });
  const int index = static_cast<int>(at - m_items.begin());
  m_items.insert(at, CItem{text, key});
  SetItemCount(m_items.size());
  Refresh();
  return index;
}

void CKeyListBox::DeleteKey(int index) {
  // Indexes out of range are ignored.
  if (index < 0 || index >= GetCount()) return;
  m_items.erase(m_items.begin() + index);
  SetItemCount(m_items.size());
  // A selection left past the new end is cleared: removing the third of three entries while it is
  // selected leaves none selected.
  if (GetSelection() >= GetCount()) SetSelection(wxNOT_FOUND);
  Refresh();
}

void CKeyListBox::ClearKeys() {
  m_items.clear();
  SetItemCount(0);
  SetSelection(wxNOT_FOUND);
  Refresh();
}

void CKeyListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  const CItem& item = m_items[n];
  // A locked key is not drawn selected even when the list has it selected; OnDrawItem applies the
  // same test so text and background agree.
  const bool selected = IsSelected(n) && !item.key.m_bLocked;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(selected ? m_crHighlight : m_crWindow));
  dc.DrawRectangle(rect);
  // The focus rectangle marks the current row only while the list has the focus, and the focus
  // handlers' Refresh redraws it when that changes. The const_cast is there because the renderer
  // takes a non-const window.
  if (IsCurrent(n) && HasFocus()) wxRendererNative::Get().DrawFocusRect(const_cast<CKeyListBox*>(this), dc, rect, 0);
}

void CKeyListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  const CItem& item = m_items[n];
  const bool selected = IsSelected(n) && !item.key.m_bLocked;
  dc.SetTextForeground(item.key.m_bLocked ? m_crGrayText : selected ? m_crHighlightText : GetForegroundColour());
  dc.SetFont(GetFont());
  // The text starts two pixels in and is centred vertically in the row.
  dc.DrawText(U8(item.text), rect.x + 2, rect.y + (rect.height - dc.GetCharHeight()) / 2);
}

// Every row is one line of text plus six pixels.
wxCoord CKeyListBox::OnMeasureItem(size_t) const { return GetCharHeight() + 6; }

// ---- CShortcutDlgHelper -----------------------------------------------------------

void CShortcutDlgHelper::Attach(CShortcutManager* manager, CShortcutKeyEdit* edit, CKeyListBox* keys,
                                wxListBox* commands, wxStaticText* assigned) {
  // The other helper methods use these pointers without checking them, so Attach must come first.
  m_pManager = manager;
  m_pEdit = edit;
  m_pKeys = keys;
  m_pCommands = commands;
  m_pAssigned = assigned;
}

std::uint16_t CShortcutDlgHelper::SelectedCommand() const {
  const int sel = m_pCommands->GetSelection();
  if (sel == wxNOT_FOUND) return 0;
  // FillCommands stored each command number as its item's client data; with no selection the
  // result is 0.
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(m_pCommands->GetClientData(sel)));
}

void CShortcutDlgHelper::FillCommands() {
  m_pCommands->Clear();
  m_pAssigned->SetLabel(wxString());
  // The list box sorts its items, so the map's order does not decide the display order; each item
  // carries its number with it.
  for (const auto& [text, id] : m_pManager->TextMap())
    m_pCommands->Append(U8(text), reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
  // The first command is selected and its keys loaded; with no commands, the key list and the box
  // are only cleared.
  if (m_pCommands->GetCount() > 0) m_pCommands->SetSelection(0);
  OnSelectCommand();
}

void CShortcutDlgHelper::OnSelectCommand() {
  m_pKeys->ClearKeys();
  // A number the manager has no command for leaves the key list empty.
  if (const CShortcutCommand* cmd = m_pManager->GetCommand(SelectedCommand()))
    for (const CShortcutKey& key : cmd->m_keys) m_pKeys->AddKey(key.GetString(), key);
  m_pEdit->Clear();
}

void CShortcutDlgHelper::Assign() {
  std::uint16_t key = 0;
  bool ctrl = false, alt = false, shift = false;
  // Nothing happens until the box holds a finished combination.
  if (!m_pEdit->GetKey(key, ctrl, alt, shift)) return;
  const std::uint8_t flags = FVIRTKEY | (ctrl ? FCONTROL : 0) | (alt ? FALT : 0) | (shift ? FSHIFT : 0);
  constexpr std::uint8_t kModifiers = FCONTROL | FALT | FSHIFT;
  // A combination another command (or this one) has already is named and
  // not added.
  for (const auto& [text, id] : m_pManager->TextMap()) {
    const CShortcutCommand* cmd = m_pManager->GetCommand(id);
    if (!cmd) continue;
    for (const CShortcutKey& k : cmd->m_keys) {
      // Only the modifier bits are compared, so a stored key without FVIRTKEY still counts as the
      // same combination.
      if (k.m_wKey == key && (k.m_cFlags & kModifiers) == (flags & kModifiers)) {
        // The label names the command that already has the combination, and the box keeps it,
        // selected.
        m_pAssigned->SetLabel(U8(cmd->m_strText));
        m_pEdit->SelectAll();
        return;
      }
    }
  }
  CShortcutCommand* cmd = m_pManager->GetCommand(SelectedCommand());
  if (!cmd) return;
  const CShortcutKey added(flags, key, false);
  // The key goes into the edited manager's command and into the list, where the sort decides its
  // place.
  cmd->m_keys.push_back(added);
  m_pKeys->AddKey(added.GetString(), added);
  m_pEdit->Clear();
}

void CShortcutDlgHelper::Remove() {
  const int sel = m_pKeys->GetSelection();
  const std::uint16_t id = SelectedCommand();
  // Both a key and a command must be selected.
  if (sel == wxNOT_FOUND || id == 0) return;
  // Copied because DeleteKey below removes the item it refers to.
  const CShortcutKey key = m_pKeys->GetKeyData(sel);
  // Locked keys are refused with a message.
  if (key.m_bLocked) {
    Host().MessageBox(res::text::kKeysLocked, MB_OK);
    return;
  }
  CShortcutCommand* cmd = m_pManager->GetCommand(id);
  if (!cmd) {
    Host().MessageBox(res::text::kKeysLookupFailed, MB_OK);
    return;
  }
  // The command's own key is found by equality with the listed copy; without a match, nothing is
  // changed.
  auto it = std::find(cmd->m_keys.begin(), cmd->m_keys.end(), key);
  if (it == cmd->m_keys.end()) {
    Host().MessageBox(res::text::kKeysKeyUnavailable, MB_OK);
    return;
  }
  cmd->m_keys.erase(it);
  m_pKeys->DeleteKey(sel);
  m_pEdit->Clear();
  m_pAssigned->SetLabel(wxString());
}

void CShortcutDlgHelper::ResetAll() {
  // Only the manager being edited is reset; the lists are rebuilt from it, which also clears the
  // assigned label.
  m_pManager->ResetToDefaults();
  FillCommands();
}

// ---- CCustomizeKeysDlg --------------------------------------------------------------

CCustomizeKeysDlg::CCustomizeKeysDlg(wxWindow* parent, CShortcutManager* manager)
    : wxDialog(parent, wxID_ANY, U8(res::text::kKeysTitle)), m_pManager(manager) {
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, wxID_ANY, U8(res::text::kKeysCommands)), 0, wxBOTTOM, 3);
  m_pCommands = new wxListBox(this, IDC_COMMANDS, wxDefaultPosition, wxSize(280, 260), 0, nullptr,
                              wxLB_SINGLE | wxLB_SORT | wxLB_HSCROLL);
  left->Add(m_pCommands, 1, wxEXPAND);

  auto* middle = new wxBoxSizer(wxVERTICAL);
  middle->Add(new wxStaticText(this, wxID_ANY, U8(res::text::kKeysCurrent)), 0, wxBOTTOM, 3);
  m_pKeys = new CKeyListBox(this, IDC_KEYS);
  m_pKeys->SetMinSize(wxSize(180, 110));
  middle->Add(m_pKeys, 1, wxEXPAND | wxBOTTOM, 8);
  middle->Add(new wxStaticText(this, wxID_ANY, U8(res::text::kKeysNew)), 0, wxBOTTOM, 3);
  m_pEdit = new CShortcutKeyEdit(this, IDC_NEW_KEY);
  middle->Add(m_pEdit, 0, wxEXPAND | wxBOTTOM, 8);
  middle->Add(new wxStaticText(this, wxID_ANY, U8(res::text::kKeysAssignedTo)), 0, wxBOTTOM, 3);
  m_pAssigned = new wxStaticText(this, IDC_ASSIGNED_TO, wxString(), wxDefaultPosition, wxSize(180, -1),
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  middle->Add(m_pAssigned, 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* assign = new wxButton(this, IDC_ASSIGN, U8(res::text::kKeysAssign));
  auto* remove = new wxButton(this, IDC_REMOVE, U8(res::text::kKeysRemove));
  auto* reset = new wxButton(this, IDC_RESET_ALL, U8(res::text::kKeysResetAll));
  auto* ok = new wxButton(this, wxID_OK, U8(res::text::kKeysOk));
  auto* cancel = new wxButton(this, wxID_CANCEL, U8(res::text::kKeysCancel));
  for (wxButton* b : {assign, remove, reset}) buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(cancel, 0, wxEXPAND);
  ok->SetDefault();

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 1, wxEXPAND | wxALL, 8);
  top->Add(middle, 0, wxEXPAND | wxTOP | wxBOTTOM, 8);
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  // Runs after SetSizerAndFit so that fitting does not shrink the width again; FitTitleBar only
  // widens the minimum and current sizes.
  FitTitleBar(*this);

  m_pCommands->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_helper.OnSelectCommand(); });
  assign->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_helper.Assign(); });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_helper.Remove(); });
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_helper.ResetAll(); });

  // Without a manager the helper stays unattached, and ShowModal returns cancel without showing
  // anything.
  if (!m_pManager) return;
  m_helper.Attach(m_pManager, m_pEdit, m_pKeys, m_pCommands, m_pAssigned);
  if (!m_pManager->Commands().empty()) {
    m_helper.FillCommands();
  } else {
    // With no commands, the buttons and the capture box are disabled, since the helper would have
    // no command to work on.
    for (wxWindow* w : std::initializer_list<wxWindow*>{assign, remove, reset, m_pEdit}) w->Disable();
  }
  // Reset all is offered only when the manager reports saved defaults to return to.
  if (!m_pManager->IsDefaultSaved()) reset->Disable();
}

int CCustomizeKeysDlg::ShowModal() {
  if (!m_pManager) return wxID_CANCEL;
  return wxDialog::ShowModal();
}

bool EditShortcuts(wxWindow* parent, CShortcutManager& manager) {
  // The dialog edits a copy, so cancelling leaves manager untouched.
  CShortcutManager edited;
  edited.CopyFrom(manager);
  CCustomizeKeysDlg dlg(parent, &edited);
  if (dlg.ShowModal() != wxID_OK) return false;
  manager.CopyFrom(edited);
  // The accelerator table is rebuilt only after the copy-back, so it carries the edited keys.
  manager.CreateAcceleratorTable();
  return true;
}

}  // namespace qzn
