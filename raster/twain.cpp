// Scanner acquisition over TWAIN: loading the source manager, opening the
// manager and the source, capability negotiation, the acquisition loop,
// native and memory transfers and the error reports.
#include "raster/twain.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/helpers.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/textfile.h"
#include "platform/textfile.h"
#include "platform/twain/twaincontainer.h"
#include "raster/imagefile.h"
#include "resources/messages_scan.h"

namespace qzn {

namespace {

using namespace twain;
namespace text = res::text;

// The manager's file name, looked up next to the running executable unless SetManagerPath gave a
// full path.
constexpr const char* kModuleName = "libqzntwain.so";
// The manager is process-wide: one TWAIN object at a time uses it.
void* g_library = nullptr;
// The manager's entry point while a library is loaded or an entry was injected; Call fails with a
// sequence error while it is null, and IsAvailable answers yes at once while it is set.
DSMENTRYPROC g_entry = nullptr;
// When set by UseEntryPoint, LoadManager calls this entry instead of opening any library, so
// g_library stays null.
DSMENTRYPROC g_injected = nullptr;
int g_available = 0;  // 0 unknown, 1 yes, -1 no
// Empty means the default path beside the executable; see ManagerPath.
std::string g_managerPath;
// The identity of the one open source: OpenSource fills it, and every CallSource and the close in
// DropToState pass it, so it is shared by all CTwain objects.
TW_IDENTITY g_sourceId{};

// Zero-fills the field, then copies at most one byte less than its size, so longer text is cut and
// the result always ends in a zero byte.
void CopyName(TW_STR32& out, const char* text) {
  std::memset(out, 0, sizeof out);
  std::strncpy(out, text, sizeof out - 1);
}

// A fixed-size identity text as a string, upper-cased.
std::string UpperText(const char* s, std::size_t n) { return Upper(std::string(s, strnlen(s, n))); }

// Bytes in one row padded to a multiple of 4 bytes: 100 columns at 1 bit give (100 + 31) / 32 * 4
// = 16, and 5 columns at 24 bits give 16 (15 of them data).
std::int64_t PaddedRow(std::int64_t columns, std::int64_t bitsPerPixel) {
  return (columns * bitsPerPixel + 31) / 32 * 4;
}

// The two conditions by which a source says it lacks a capability; several negotiation steps then
// go on instead of failing.
bool NotSupported(TW_UINT16 condition) { return condition == TWCC_BADCAP || condition == TWCC_CAPUNSUPPORTED; }

// A capability container received from the source, freed on every path.
struct Capability {
  // The container handle the source fills on a GET is released by the destructor with std::free,
  // so it must come from malloc or be null.
  TW_CAPABILITY cap{};
  // ConType starts as don't-care, which is what a GET expects; a SET must replace it and the
  // container.
  explicit Capability(TW_UINT16 id) {
    cap.Cap = id;
    cap.ConType = kDontCare16;
  }
  ~Capability() { std::free(cap.hContainer); }
  // Not copyable, so each container is freed exactly once.
  Capability(const Capability&) = delete;
  Capability& operator=(const Capability&) = delete;
};

// Resolves the executable's own path through /proc/self/exe and puts the module name beside it.
std::string DefaultManagerPath() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Falls back to the bare name, which the existence check in LoadManager then resolves against
  // the working directory.
  if (ec) return kModuleName;
  return (exe.parent_path() / kModuleName).string();
}

// The fallback owner window used whenever no CTwainWindow was given; it is one static object
// shared by every CTwain.
CTwainWindow& ScreenlessWindow() {
  static CTwainWindow window;
  return window;
}

}  // namespace

// ---- the owner window's handle ----

CTwainWindow::CTwainWindow() {
  // Fills the callback table the manager receives; Context is this window, and each callback casts
  // it back to reach the member functions.
  m_handle.Size = sizeof m_handle;
  m_handle.Context = this;
  m_handle.Wake = [](void* c) { static_cast<CTwainWindow*>(c)->Wake(); };
  // Null names and labels become empty strings before the list reaches SelectSource.
  m_handle.SelectSource = [](void* c, const QZN_TWSOURCEENTRY* sources, TW_UINT32 count, TW_INT32 current) -> TW_INT32 {
    std::vector<CTwainSourceEntry> list;
    for (TW_UINT32 i = 0; i < count; ++i)
      list.push_back({sources[i].Name ? sources[i].Name : "", sources[i].Label ? sources[i].Label : ""});
    const int r = static_cast<CTwainWindow*>(c)->SelectSource(list, current);
    // Any answer outside 0..count-1, such as a cancel, goes back to the manager as -1.
    return r >= 0 && static_cast<TW_UINT32>(r) < count ? r : -1;
  };
  // Copies the scan dialog's settings into CScanDialogData, runs the window's dialog and writes
  // the choices back only when it returns 1.
  m_handle.SourceDialog = [](void* c, QZN_TWSCANDIALOG* d) -> TW_INT32 {
    CScanDialogData data;
    data.device = d->Device ? d->Device : "";
    data.label = d->Label ? d->Label : "";
    for (TW_UINT32 i = 0; i < d->ModeCount; ++i) data.modes.emplace_back(d->Modes[i]);
    data.mode = d->Mode;
    data.resolutions.assign(d->Resolutions, d->Resolutions + d->ResolutionCount);
    data.resolutionMin = d->ResolutionMin;
    data.resolutionMax = d->ResolutionMax;
    data.resolutionStep = d->ResolutionStep;
    data.resolution = d->Resolution;
    data.hasArea = d->HasArea != 0;
    data.areaInPixels = d->AreaInPixels != 0;
    data.areaMinX = d->AreaMinX;
    data.areaMinY = d->AreaMinY;
    data.areaMaxX = d->AreaMaxX;
    data.areaMaxY = d->AreaMaxY;
    data.left = d->Left;
    data.top = d->Top;
    data.right = d->Right;
    data.bottom = d->Bottom;
    const int r = static_cast<CTwainWindow*>(c)->SourceDialog(data);
    // On any other result the manager's mode, resolution and area stay as they were.
    if (r == 1) {
      d->Mode = data.mode;
      d->Resolution = data.resolution;
      d->Left = data.left;
      d->Top = data.top;
      d->Right = data.right;
      d->Bottom = data.bottom;
    }
    return r;
  };
  m_handle.GetProfile = [](void* c, const char* key) -> const char* {
    auto* w = static_cast<CTwainWindow*>(c);
    // The answer is kept in m_profileValue so the returned pointer stays valid until this window's
    // next GetProfile; an empty value is returned as null.
    w->m_profileValue = w->GetProfileString(key ? key : "");
    return w->m_profileValue.empty() ? nullptr : w->m_profileValue.c_str();
  };
  m_handle.WriteProfile = [](void* c, const char* key, const char* value) {
    static_cast<CTwainWindow*>(c)->WriteProfileString(key ? key : "", value ? value : "");
  };
}

// Reads from the "Scanner" section; with no profile every key reads as empty.
std::string CTwainWindow::GetProfileString(const std::string& key) {
  return Profile() ? Profile()->GetString("Scanner", key) : std::string();
}

// Silently does nothing when there is no profile.
void CTwainWindow::WriteProfileString(const std::string& key, const std::string& value) {
  if (Profile()) Profile()->WriteString("Scanner", key, value);
}

// ---- the manager module ----

void CTwain::SetManagerPath(const std::string& path) {
  // Resetting the cached availability makes the next IsAvailable probe the new path.
  g_managerPath = path;
  g_available = 0;
}

// The path LoadManager opens: the one set, or the module beside the executable.
std::string CTwain::ManagerPath() { return g_managerPath.empty() ? DefaultManagerPath() : g_managerPath; }

// An injected entry replaces the library; availability is probed again on the next query.
void CTwain::UseEntryPoint(DSMENTRYPROC entry) {
  g_injected = entry;
  g_available = 0;
}

// Indexes outside the operation table give an empty string.
const char* CTwain::OperationName(int index) {
  return index >= 0 && index < static_cast<int>(std::size(text::kTwainOperations)) ? text::kTwainOperations[index] : "";
}

// Condition codes are clamped to 0..13, so any code above 13 shares the text of 13.
const char* CTwain::ConditionText(int condition) { return text::kTwainConditions[std::clamp(condition, 0, 13)]; }

// Builds the application identity sent with every call: protocol 1.8, supporting the control and
// image groups.
CTwain::CTwain(CRasterImage* target) : m_target(target) {
  m_appId.Id = 0;
  m_appId.Version.MajorNum = 1;
  m_appId.Version.MinorNum = 0;
  m_appId.Version.Language = TWLG_ENGLISH_USA;
  m_appId.Version.Country = TWCY_USA;
  CopyName(m_appId.Version.Info, "1.0");
  m_appId.ProtocolMajor = 1;
  m_appId.ProtocolMinor = 8;
  m_appId.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyName(m_appId.Manufacturer, "Tarvik Dataco Corp.");
  CopyName(m_appId.ProductFamily, "QZN");
  CopyName(m_appId.ProductName, "QZN");
}

// Closes whatever is still open, down to an unloaded manager, and gives the owner window back.
CTwain::~CTwain() {
  DropToState(1);
  EnableOwner();
}

// Gets an entry point (injected or from the library's DSM_Entry), asks the manager's status and on
// success records the entry process-wide and moves this object to state 2; returns 0 without
// changing g_available on any failure.
int CTwain::LoadManager() {
  DSMENTRYPROC entry = g_injected;
  void* library = nullptr;
  if (!entry) {
    const std::string path = ManagerPath();
    std::error_code ec;
    // A missing file fails here before dlopen is tried.
    if (!std::filesystem::exists(path, ec)) return 0;
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return 0;
    entry = reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry"));
    if (!entry) {
      dlclose(library);
      return 0;
    }
  }
  // The manager answers its status before it is opened: a condition other
  // than success means it cannot serve (its scanner library is missing).
  TW_STATUS status{};
  // The status call runs with no source and the manager not yet opened; a failing answer unloads
  // the library again.
  if (entry(&m_appId, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS ||
      status.ConditionCode != TWCC_SUCCESS) {
    if (library) dlclose(library);
    return 0;
  }
  g_library = library;
  g_entry = entry;
  g_available = 1;
  m_state = 2;
  return 1;
}

// Unloads the library, if any, and forgets the entry point; the object is back in state 1.
void CTwain::FreeManager() {
  if (g_library) dlclose(g_library);
  g_library = nullptr;
  g_entry = nullptr;
  m_state = 1;
}

// Answers 1 or 0 and caches the result in g_available, so the load probe runs once until the path
// or entry changes.
int CTwain::IsAvailable() {
  if (g_entry) return 1;
  // A probe loads the manager only to learn that it works, then unloads it at once.
  if (g_available == 0) {
    if (LoadManager())
      FreeManager();
    else
      g_available = -1;
  }
  return g_available == 1 ? 1 : 0;
}

// ---- calls ----

TW_UINT16 CTwain::Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  // With no entry point the call is refused as a sequence error without touching the manager.
  if (!g_entry) {
    m_returnCode = TWRC_FAILURE;
    m_conditionCode = TWCC_SEQERROR;
    return m_returnCode;
  }
  m_returnCode = g_entry(&m_appId, dest, dg, dat, msg, data);
  // After a failure the condition is asked for with the same destination; if even that fails, the
  // condition becomes TWCC_BUMMER and report 4 is shown.
  if (m_returnCode == TWRC_FAILURE) {
    TW_STATUS status{};
    if (g_entry(&m_appId, dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS) {
      m_conditionCode = status.ConditionCode;
    } else {
      m_conditionCode = TWCC_BUMMER;
      ErrorReport(4);
    }
  } else {
    // Every non-failure code, cancel and check-status included, counts as success for
    // m_conditionCode.
    m_conditionCode = TWCC_SUCCESS;
  }
  return m_returnCode;
}

// A null destination addresses the manager itself.
TW_UINT16 CTwain::CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return Call(nullptr, dg, dat, msg, data);
}

// Addresses the source opened by OpenSource.
TW_UINT16 CTwain::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return Call(&g_sourceId, dg, dat, msg, data);
}

// Indexes 0 and 1 (loading and opening the manager) name the manager's module file; 2 to 17 name
// the operation; any other index gets a generic message with no condition.
void CTwain::ErrorReport(int index) {
  std::string report;
  if (index == 0 || index == 1) {
    const std::string module = std::filesystem::path(ManagerPath()).filename().string();
    FormatString(report, text::kTwainCannotFormat, text::kTwainOperations[index], module.c_str());
  } else if (index >= 2 && index <= 17) {
    FormatString(report, text::kTwainUnableFormat, text::kTwainOperations[index]);
  } else {
    AfxMessageBox(text::kTwainUnknownError, MB_OK);
    return;
  }
  // The text of the last call's condition code ends every indexed report.
  report += ConditionText(m_conditionCode);
  AfxMessageBox(report, MB_OK);
}

// ---- manager and source ----

int CTwain::OpenManager() {
  // State 3 or above means the manager is already open.
  if (m_state >= 3) return 1;
  // From state 1 the manager is loaded first; a failed load marks the manager unavailable for
  // later queries.
  if (m_state < 2 && !LoadManager()) {
    g_available = -1;
    ErrorReport(0);
    return 0;
  }
  CTwainWindow& window = m_window ? *m_window : ScreenlessWindow();
  // The handle is kept in a member because closing the manager in DropToState must pass the same
  // parent.
  m_parentHandle = window.Handle();
  if (CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_parentHandle) == TWRC_SUCCESS) m_state = 3;
  if (m_state != 3) {
    ErrorReport(1);
    return 0;
  }
  return 1;
}

int CTwain::SelectSource(CTwainWindow* window) {
  if (window) m_window = window;
  // The state before is restored afterwards, so selecting from state 1 closes and unloads the
  // manager again.
  const int saved = m_state;
  int ok = 0;
  if (OpenManager()) {
    TW_IDENTITY id{};
    TW_UINT16 rc = CallManager(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id);
    // The user's choice starts from the default source; a cancel is not reported and returns 0.
    if (rc == TWRC_SUCCESS) rc = CallManager(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id);
    if (rc == TWRC_FAILURE) ErrorReport(2);
    ok = rc == TWRC_SUCCESS;
  }
  DropToState(saved);
  return ok;
}

int CTwain::OpenSource() {
  // No Id and no product name: the manager opens its default source.
  g_sourceId.Id = 0;
  std::memset(g_sourceId.ProductName, 0, sizeof g_sourceId.ProductName);
  // Success moves the object to state 4; the manager writes the opened source's identity back into
  // g_sourceId.
  if (CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g_sourceId) == TWRC_SUCCESS) m_state = 4;
  if (m_state != 4) {
    ErrorReport(3);
    return 0;
  }
  // Maker and product are compared upper-cased, so case in the source's identity does not matter.
  const std::string maker = UpperText(g_sourceId.Manufacturer, sizeof g_sourceId.Manufacturer);
  const std::string product = UpperText(g_sourceId.ProductName, sizeof g_sourceId.ProductName);
  // m_quirk is 1 or 2 for the two makers matched below and 3 for one product of the second;
  // DeliverBlock counts columns differently when it is 3.
  m_quirk = 0;
  if (maker.find("HOWTEK") != std::string::npos)
    m_quirk = 1;
  else if (maker.find("AGFA") != std::string::npos)
    m_quirk = product.find("FOTOLOOK 16 V2.08") != std::string::npos ? 3 : 2;
  return 1;
}

int CTwain::Acquire(CTwainWindow* window) {
  if (window) m_window = window;
  // Remembered so the drop afterwards returns to where Acquire started, such as state 1 for a
  // fresh object.
  m_savedState = m_state;
  m_result = 0;
  // Each step runs only if the previous one succeeded; the loop runs only with the source enabled.
  if (OpenManager() && OpenSource() && Negotiate() && EnableSource()) MessageLoop();
  DropToState(m_savedState);
  // However the acquisition ended, the user gets the window back.
  EnableOwner();
  return m_result;
}

// ---- negotiation ----

int CTwain::Negotiate() {
  // Capabilities can only be negotiated with the source open and not yet enabled.
  if (m_state != 4) return 0;
  // The steps run in this order and stop at the first that returns 0.
  return NegotiateTransferCount() && NegotiatePixelType() && NegotiateMechanism() && NegotiateBitDepth() &&
         NegotiateCompression();
}

// Asks for a single image; only a check-status answer is followed by a GET, to confirm the source
// still answers, and any other answer to the SET lets negotiation go on.
int CTwain::NegotiateTransferCount() {
  Capability set(CAP_XFERCOUNT);
  set.cap.ConType = TWON_ONEVALUE;
  // The set container is freed by its Capability; a null one means the allocation failed.
  set.cap.hContainer = NewOneValue(TWTY_INT16, 1);
  if (!set.cap.hContainer) {
    AfxMessageBox(text::kScanNoMemory, MB_OK);
    return 0;
  }
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set.cap) == TWRC_CHECKSTATUS) {
    Capability get(CAP_XFERCOUNT);
    if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &get.cap) == TWRC_FAILURE) {
      ErrorReport(5);
      return 0;
    }
  }
  return 1;
}

int CTwain::NegotiatePixelType() {
  // Reads the current pixel type; a source without the capability gets a notice and negotiation
  // goes on.
  Capability c(ICAP_PIXELTYPE);
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c.cap) == TWRC_FAILURE) {
    if (NotSupported(m_conditionCode)) {
      AfxMessageBox(text::kTwainNoPixelType, MB_OK);
      return 1;
    }
    ErrorReport(5);
    return 0;
  }
  // Only enumeration and one-value containers are sent back.
  if (c.cap.ConType != TWON_ENUMERATION && c.cap.ConType != TWON_ONEVALUE) {
    AfxMessageBox(text::kTwainBadPixelTypeContainer, MB_OK);
    return 0;
  }
  // The source's own choice goes back unchanged: the user picks the kind of
  // scan in the source's dialog.
  const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c.cap);
  if (rc == TWRC_FAILURE) {
    ErrorReport(6);
    return 0;
  }
  // A check-status answer means the source changed the value; the user is told but the scan goes
  // on.
  if (rc == TWRC_CHECKSTATUS) AfxMessageBox(text::kTwainPixelTypeCheckStatus, MB_OK);
  return 1;
}

// Picks the transfer mechanism: memory if offered, native otherwise, and stores it in m_mechanism
// for TransferReady.
int CTwain::NegotiateMechanism() {
  Capability c(ICAP_XFERMECH);
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c.cap) == TWRC_FAILURE) {
    if (NotSupported(m_conditionCode)) {
      AfxMessageBox(text::kTwainNoTransferMechanism, MB_OK);
      return 1;
    }
    ErrorReport(5);
    return 0;
  }
  bool usable = false;
  // Two passes over the enumeration, memory first; with items native, memory, the first pass finds
  // memory at index 1 and makes it current.
  if (c.cap.ConType == TWON_ENUMERATION) {
    const EnumView e = ViewEnumeration(c.cap.hContainer);
    long v = 0;
    for (std::uint64_t pass = 0; pass < 2 && !usable && e.Valid(); ++pass) {
      const long wanted = pass == 0 ? TWSX_MEMORY : TWSX_NATIVE;
      for (std::uint64_t i = 0; e.Item(i, &v); ++i) {
        if (v == wanted) {
          // The chosen item becomes the enumeration's current one, and the whole container is sent
          // back below.
          e.head->CurrentIndex = static_cast<TW_UINT32>(i);
          m_mechanism = static_cast<TW_UINT16>(v);
          usable = true;
          break;
        }
      }
    }
  } else if (c.cap.ConType == TWON_ONEVALUE) {
    long v = 0;
    if (OneValue(c.cap.hContainer, &v) && (v == TWSX_NATIVE || v == TWSX_MEMORY)) {
      m_mechanism = static_cast<TW_UINT16>(v);
      usable = true;
    }
  } else {
    AfxMessageBox(text::kTwainBadMechanismContainer, MB_OK);
    return 0;
  }
  if (!usable) {
    AfxMessageBox(text::kTwainNoNativeOrMemory, MB_OK);
    return 0;
  }
  // The container read from the source goes back with only its current index changed.
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c.cap) == TWRC_FAILURE) {
    ErrorReport(6);
    return 0;
  }
  return 1;
}

// Prefers the deepest bit depth up to 16; a source that lacks the capability or whose GET fails
// still lets negotiation go on.
int CTwain::NegotiateBitDepth() {
  Capability c(ICAP_BITDEPTH);
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c.cap) == TWRC_FAILURE) {
    if (!NotSupported(m_conditionCode)) ErrorReport(5);
    return 1;
  }
  // A single value is taken as the source offers it.
  if (c.cap.ConType == TWON_ONEVALUE) return 1;
  if (c.cap.ConType != TWON_ENUMERATION) {
    AfxMessageBox(text::kTwainBadBitDepthContainer, MB_OK);
    return 0;
  }
  const EnumView e = ViewEnumeration(c.cap.hContainer);
  long best = -1, v = 0;
  std::uint64_t bestIndex = 0;
  // With depths 1, 8, 16 and 24 offered, 16 at index 2 wins.
  for (std::uint64_t i = 0; e.Valid() && e.Item(i, &v); ++i) {
    if (v <= 16 && v > best) {
      best = v;
      bestIndex = i;
    }
  }
  // If every offered depth is above 16, such as 24 and 48, the source's own choice stays.
  if (best < 0) return 1;
  e.head->CurrentIndex = static_cast<TW_UINT32>(bestIndex);
  const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c.cap);
  if (rc == TWRC_FAILURE) {
    ErrorReport(6);
    return 0;
  }
  if (rc == TWRC_CHECKSTATUS) AfxMessageBox(text::kTwainBitDepthCheckStatus, MB_OK);
  return 1;
}

// Requires that uncompressed transfer is offered; both transfers later read only uncompressed
// data.
int CTwain::NegotiateCompression() {
  Capability c(ICAP_COMPRESSION);
  if (CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c.cap) == TWRC_FAILURE) {
    if (NotSupported(m_conditionCode)) {
      AfxMessageBox(text::kTwainNoCompression, MB_OK);
      return 1;
    }
    ErrorReport(5);
    return 0;
  }
  bool offersNone = false;
  bool currentNone = false;
  long v = 0;
  if (c.cap.ConType == TWON_ENUMERATION) {
    const EnumView e = ViewEnumeration(c.cap.hContainer);
    for (std::uint64_t i = 0; e.Valid() && e.Item(i, &v); ++i) {
      if (v == TWCP_NONE) {
        offersNone = true;
        // For an enumeration, uncompressed is current when its index is the container's
        // CurrentIndex.
        if (i == e.head->CurrentIndex) currentNone = true;
      }
    }
  } else if (c.cap.ConType == TWON_ONEVALUE) {
    // For a single value, the only offer is also the current one.
    offersNone = currentNone = OneValue(c.cap.hContainer, &v) && v == TWCP_NONE;
  } else {
    AfxMessageBox(text::kTwainBadCompressionContainer, MB_OK);
    return 0;
  }
  if (!offersNone) {
    AfxMessageBox(text::kTwainNoUncompressed, MB_OK);
    return 0;
  }
  // Nothing to send when the source already transfers uncompressed.
  if (currentNone) return 1;
  // Transfers are taken uncompressed only: a source that offers no
  // compression among others is told to use it.
  Capability set(ICAP_COMPRESSION);
  set.cap.ConType = TWON_ONEVALUE;
  set.cap.hContainer = NewOneValue(TWTY_UINT16, TWCP_NONE);
  if (!set.cap.hContainer || CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &set.cap) == TWRC_FAILURE) {
    ErrorReport(6);
    return 0;
  }
  return 1;
}

// ---- enabling and the loop ----

int CTwain::EnableSource() {
  // Shows the source's own interface, not modally, owned by the given or fallback window.
  CTwainWindow& window = m_window ? *m_window : ScreenlessWindow();
  m_ui.ShowUI = 1;
  m_ui.ModalUI = 0;
  m_ui.hParent = window.Handle();
  const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
  // Check-status also counts as enabled; state 5 then means the source's interface is up.
  if (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS) m_state = 5;
  if (m_state != 5) {
    ErrorReport(7);
    return 0;
  }
  // The owner is disabled while the source runs; the flag lets EnableOwner re-enable only a window
  // this object disabled.
  window.EnableWindow(false);
  m_ownerDisabled = true;
  return 1;
}

void CTwain::EnableOwner() {
  if (!m_ownerDisabled) return;
  (m_window ? *m_window : ScreenlessWindow()).EnableWindow(true);
  m_ownerDisabled = false;
}

// On success the object is back in state 4; a failure is reported and the state stays.
void CTwain::DisableSource() {
  if (CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui) == TWRC_SUCCESS)
    m_state = 4;
  else
    ErrorReport(15);
  // The owner window comes back whether or not the source was disabled.
  EnableOwner();
}

// Pumps the owner window's messages through the source until the state drops to 4 or below, a
// transfer ends with an image, or the window runs out of messages.
void CTwain::MessageLoop() {
  CTwainWindow& window = m_window ? *m_window : ScreenlessWindow();
  while (m_state > 4) {
    CTwainMessage message;
    if (!window.GetMessage(&message)) break;
    TW_EVENT event{&message, MSG_NULL};
    const TW_UINT16 rc = CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (rc == TWRC_FAILURE) ErrorReport(8);
    // Messages the source does not claim go on to the window as usual.
    if (rc == TWRC_NOTDSEVENT) window.DispatchMessage(message);
    if (event.TWMessage == MSG_XFERREADY) {
      m_state = 6;
      TransferReady();
      // After an image the source is disabled; one that cannot be is left
      // to the drop back to the starting state.
      if (m_result) break;
    } else if (event.TWMessage == MSG_CLOSEDSREQ) {
      // A close request is handled from state 5 even if an earlier transfer left the state
      // elsewhere.
      m_state = 5;
      DisableSource();
      // If the source could not be disabled the state stays 5 and the loop ends instead of
      // spinning.
      if (m_state > 4) break;
    }
  }
}

// Reads the image's size and format into m_imageInfo, runs the negotiated transfer and sets
// m_result to 1 only for a complete image.
void CTwain::TransferReady() {
  // Guards against a mechanism negotiation did not set.
  if (m_mechanism != TWSX_MEMORY && m_mechanism != TWSX_NATIVE) {
    AfxMessageBox(text::kTwainBadMechanism, MB_OK);
  } else if (CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &m_imageInfo) != TWRC_SUCCESS) {
    // Without the image's size there is nothing to receive it into.
    ErrorReport(9);
  } else {
    m_result = m_mechanism == TWSX_MEMORY ? MemoryTransfer() : NativeTransfer();
  }
  // The transfer is always ended, even after a failed or skipped transfer.
  EndTransfer();
  // Images still pending are dropped, since only one is wanted.
  if (m_state == 6 && m_pending.Count != 0) ResetTransfers();
  // With an image in hand the source is disabled, which brings the state to 4 and ends
  // MessageLoop.
  if (m_result) DisableSource();
}

// The source answers the number of images still pending: more than zero keeps state 6, none drops
// to 5.
void CTwain::EndTransfer() {
  if (CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending) == TWRC_SUCCESS)
    m_state = m_pending.Count != 0 ? 6 : 5;
  else
    ErrorReport(13);
}

// Discards all pending transfers, leaving the source enabled in state 5.
void CTwain::ResetTransfers() {
  if (CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending) == TWRC_SUCCESS)
    m_state = 5;
  else
    ErrorReport(14);
}

// Steps down one state at a time: 7 ends the transfer, 6 resets pending ones, 5 disables the
// source, 4 closes it, 3 closes the manager and 2 unloads it.
void CTwain::DropToState(int state) {
  while (m_state > state) {
    const int before = m_state;
    switch (m_state) {
      case 7:
      case 6:
        if (m_state == 7)
          EndTransfer();
        else
          ResetTransfers();
        break;
      case 5: DisableSource(); break;
      case 4:
        if (CallManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_sourceId) == TWRC_SUCCESS)
          m_state = 3;
        else
          ErrorReport(16);
        break;
      case 3:
        if (CallManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_parentHandle) == TWRC_SUCCESS)
          m_state = 2;
        else
          ErrorReport(17);
        break;
      // States 2 and below unload the manager, which lands in state 1.
      default: FreeManager(); break;
    }
    // A step that failed leaves the state unchanged; stopping here keeps a refused close from
    // looping forever.
    if (m_state == before) break;
  }
}

// ---- transfers ----

int CTwain::NativeTransfer() {
  // The source hands back a malloc'd block; it is freed on every path.
  TW_HANDLE dib = nullptr;
  const TW_UINT16 rc = CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
  // Done, success and cancel mean a transfer took place and must be ended (state 7); anything else
  // leaves state 6.
  m_state = rc == TWRC_XFERDONE || rc == TWRC_SUCCESS || rc == TWRC_CANCEL ? 7 : 6;
  if (rc == TWRC_FAILURE) ErrorReport(11);
  // Only a finished transfer carries an image; anything else is freed and yields 0.
  if (rc != TWRC_XFERDONE) {
    std::free(dib);
    return 0;
  }
  struct Freer {
    void* p;
    ~Freer() { std::free(p); }
  } freer{dib};
  // Every read below stays within the block's size as BlockSize reports it.
  const std::size_t size = BlockSize(dib);
  const BYTE* p = static_cast<const BYTE*>(dib);
  auto u32 = [&](std::size_t at) {
    TW_UINT32 v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  auto i32 = [&](std::size_t at) {
    TW_INT32 v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    TW_UINT16 v;
    std::memcpy(&v, p + at, 2);
    return v;
  };
  // The block is read as a bitmap info header: header size, width, height, bits per pixel,
  // compression and colours used, at the offsets below.
  if (size < 40 || u32(0) < 40) {
    AfxMessageBox(text::kTwainBadBlock, MB_OK);
    return 0;
  }
  const std::int64_t headerSize = u32(0);
  const std::int64_t width = i32(4);
  const std::int64_t height = i32(8);
  const int bits = u16(14);
  if (u32(16) != 0) {
    AfxMessageBox(text::kTwainCompressedBitmap, MB_OK);
    return 0;
  }
  // A zero colour count with 8 or fewer bits means a full table: 256 entries for 8 bits, 2 for 1
  // bit; 24-bit images have none.
  std::int64_t colours = u32(32);
  if (colours == 0) colours = bits <= 8 ? std::int64_t{1} << bits : 0;
  const std::int64_t rows = height < 0 ? -height : height;
  const std::int64_t stride = PaddedRow(width, bits);
  // Pixel rows start after the header and 4 bytes per table entry.
  const std::int64_t offset = headerSize + colours * 4;
  // The rows must fit in what follows the offset; dividing instead of multiplying avoids overflow:
  // 200 rows of 1-bit width 100 need 200 * 16 = 3200 bytes.
  if (width <= 0 || rows == 0 || width > INT32_MAX || rows > INT32_MAX || bits == 0 || colours > 256 ||
      offset > static_cast<std::int64_t>(size) || stride > (static_cast<std::int64_t>(size) - offset) / rows) {
    AfxMessageBox(text::kTwainBadBlock, MB_OK);
    return 0;
  }
  // The scanned width is kept: the rows' padding to 4 bytes is not image.
  if (!BeginImage(static_cast<int>(width), static_cast<int>(rows), bits, bits == 24 ? 3 : 1, m_quirk)) return 0;
  // The colour table says which value is black for 1-bit and grey images.
  const BYTE* table = p + headerSize;
  if (m_target && bits == 1 && colours >= 2) {
    // Table entries are stored blue, green, red, so the first two entries' colours are passed red,
    // green, blue.
    m_target->photometric = BilevelPhotometric(table[2], table[1], table[0], table[6], table[5], table[4]);
  } else if (m_target && bits == 8 && colours > 0) {
    // An 8-bit table is a plain ramp if each entry i is grey with value i (rising) or 255 - i
    // (falling); anything else is kept as a palette.
    bool grey = true, rising = true, falling = true;
    for (std::int64_t i = 0; i < colours; ++i) {
      const BYTE b = table[4 * i], g = table[4 * i + 1], r = table[4 * i + 2];
      grey = grey && r == g && g == b;
      rising = rising && r == i;
      falling = falling && r == 255 - i;
    }
    // If the palette cannot be allocated, the image keeps the photometric BeginImage set.
    if (!grey || (!rising && !falling)) {
      if (m_target->AllocPalette()) {
        for (std::int64_t i = 0; i < colours; ++i) {
          m_target->blue[i] = table[4 * i];
          m_target->green[i] = table[4 * i + 1];
          m_target->red[i] = table[4 * i + 2];
        }
        m_target->photometric = kPhotometricPalette;
      }
    } else {
      m_target->photometric = rising ? kPhotometricMinIsBlack : kPhotometricMinIsWhite;
    }
  }
  // Rows go bottom-up unless the height is negative; colour rows are B, G, R.
  std::vector<BYTE> rgb(bits == 24 ? static_cast<std::size_t>(stride) : 0);
  // Each source row r goes to row y: for a positive height 0 is the bottom row, so r = 0 of 100
  // rows lands at y = 99.
  for (std::int64_t r = 0; r < rows; ++r) {
    const BYTE* src = p + offset + r * stride;
    const std::int64_t y = height < 0 ? r : rows - 1 - r;
    // The colour row is rebuilt red, green, blue in a scratch row before writing.
    if (bits == 24) {
      for (std::int64_t x = 0; x < width; ++x) {
        rgb[3 * x] = src[3 * x + 2];
        rgb[3 * x + 1] = src[3 * x + 1];
        rgb[3 * x + 2] = src[3 * x];
      }
      src = rgb.data();
    }
    if (!PutRows(0, static_cast<int>(y), static_cast<int>(width), 1, src)) return 0;
  }
  return 1;
}

// Receives the image in bands into one reused buffer, writing each band at its offset until the
// source says done.
int CTwain::MemoryTransfer() {
  // The source must send uncompressed bands, as NegotiateCompression asked.
  if (m_imageInfo.Compression != TWCP_NONE) {
    AfxMessageBox(text::kTwainCompressedTransfer, MB_OK);
    return 0;
  }
  TW_SETUPMEMXFER setup{};
  if (CallSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
    ErrorReport(10);
    return 0;
  }
  // Rounds a size up to a multiple of 4 bytes, or uses the given default when the source doesn't
  // care: 10001 becomes 10004.
  auto roundUp = [](TW_UINT32 v, std::uint64_t dontCare) -> std::uint64_t {
    return v == TWON_DONTCARE32 ? dontCare : (std::uint64_t{v} + 3) / 4 * 4;
  };
  // The preferred size is tried first; if malloc fails, the minimum size (default 1024) is tried;
  // a size of zero allocates nothing.
  std::uint64_t size = roundUp(setup.Preferred, 4096);
  BYTE* buffer = size ? static_cast<BYTE*>(std::malloc(size)) : nullptr;
  if (!buffer) {
    size = roundUp(setup.MinBufSize, 1024);
    buffer = size ? static_cast<BYTE*>(std::malloc(size)) : nullptr;
  }
  if (!buffer) {
    AfxMessageBox(text::kTwainNoTransferMemory, MB_OK);
    return 0;
  }
  struct Freer {
    void* p;
    ~Freer() { std::free(p); }
  } freer{buffer};

  if (!BeginImage(m_imageInfo.ImageWidth, m_imageInfo.ImageLength, m_imageInfo.BitsPerPixel,
                  m_imageInfo.SamplesPerPixel, m_quirk))
    return 0;

  int result = 0;
  std::int64_t covered = 0;
  // Until the first block has been answered, a failed call leaves the state at 6.
  m_firstBlock = 1;
  for (;;) {
    TW_IMAGEMEMXFER block{};
    block.Compression = kDontCare16;
    // All block fields start as don't-care; the source fills them with the band's layout and
    // position.
    block.BytesPerRow = block.Columns = block.Rows = TWON_DONTCARE32;
    block.XOffset = block.YOffset = block.BytesWritten = TWON_DONTCARE32;
    // The buffer is this object's and passed by pointer; the source only fills it.
    block.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    // The length field is 32 bits, so a larger buffer is offered as UINT32_MAX bytes.
    block.Memory.Length = static_cast<TW_UINT32>(std::min<std::uint64_t>(size, UINT32_MAX));
    block.Memory.TheMem = buffer;
    const TW_UINT16 rc = CallSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &block);
    // A done, success or cancel answer, or any failure after the first block, leaves a transfer to
    // end (state 7).
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL)
      m_state = 7;
    else
      m_state = m_firstBlock ? 6 : 7;
    m_firstBlock = 0;
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
      if (!DeliverBlock(block, buffer, &covered)) break;
      if (rc == TWRC_XFERDONE) {
        // Success only when every pixel of the image came.
        const std::int64_t all = std::int64_t{m_imageInfo.ImageWidth} * m_imageInfo.ImageLength;
        // A 1000 by 800 image needs 800000 pixels counted by DeliverBlock before it counts as
        // complete.
        if (covered >= all)
          result = 1;
        else
          AfxMessageBox(text::kTwainIncomplete, MB_OK);
        break;
      }
      continue;
    }
    // A cancel ends the transfer without a report; result stays 0.
    if (rc != TWRC_CANCEL) ErrorReport(12);
    break;
  }
  return result;
}

// Checks one band's layout against the buffer, writes it into the target and adds the pixels it
// covers inside the image to *covered.
int CTwain::DeliverBlock(const TW_IMAGEMEMXFER& block, const BYTE* buffer, std::int64_t* covered) {
  const std::int64_t bpp = m_imageInfo.BitsPerPixel;
  std::int64_t columns = block.Columns;
  // For quirk 3 the column count comes from the row's bytes: 2400 bytes per row at 16 bits give
  // 1200 columns, at 8 bits 2400.
  if (m_quirk == 3) columns = bpp > 8 ? block.BytesPerRow / 2 : block.BytesPerRow;
  const std::int64_t rows = block.Rows;
  // An empty band writes nothing and does not stop the transfer.
  if (rows == 0) return 1;
  const std::int64_t x = block.XOffset, y = block.YOffset;
  const std::int64_t stride = PaddedRow(columns, bpp);
  // When the source leaves bytes per row as don't-care, its rows are taken as already padded to 4
  // bytes.
  const std::int64_t sourceStride = block.BytesPerRow == TWON_DONTCARE32 ? stride : block.BytesPerRow;
  const std::int64_t length = block.Memory.Length;
  // Offsets and sizes above INT32_MAX are rejected; each row must hold its packed pixels, and all
  // rows must fit in the buffer's length.
  if (columns > INT32_MAX || rows > INT32_MAX || x > INT32_MAX || y > INT32_MAX || columns <= 0 ||
      sourceStride < (columns * bpp + 7) / 8 || sourceStride > length / rows) {
    AfxMessageBox(text::kTwainBadBlock, MB_OK);
    return 0;
  }
  // The bands are written as rows padded to 4 bytes; a source that packs its
  // rows otherwise is laid out that way first.
  std::vector<BYTE> repacked;
  const BYTE* rowsData = buffer;
  // With 10 columns at 8 bits the padded stride is 12: a source packing 10 bytes per row has each
  // row copied and padded with 2 zero bytes.
  if (sourceStride != stride) {
    repacked.assign(static_cast<std::size_t>(stride * rows), 0);
    const std::int64_t n = std::min(stride, sourceStride);
    for (std::int64_t r = 0; r < rows; ++r)
      std::memcpy(repacked.data() + r * stride, buffer + r * sourceStride, static_cast<std::size_t>(n));
    rowsData = repacked.data();
  }
  // Depths from 9 to 23 bits go to the 16-bit writer, matching BeginImage's 16-bit target for 9 to
  // 16 bits.
  const int ok = bpp >= 9 && bpp <= 23 ? PutRowsDeep(static_cast<int>(x), static_cast<int>(y),
                                                     static_cast<int>(columns), static_cast<int>(rows), rowsData)
                                       : PutRows(static_cast<int>(x), static_cast<int>(y), static_cast<int>(columns),
                                                 static_cast<int>(rows), rowsData);
  if (!ok) return 0;
  // Only the part of the band inside the image counts: x 900 with 200 columns in a 1000-wide image
  // adds 100 columns.
  const std::int64_t w = std::min<std::int64_t>(x + columns, m_imageInfo.ImageWidth) - x;
  const std::int64_t h = std::min<std::int64_t>(y + rows, m_imageInfo.ImageLength) - y;
  if (w > 0 && h > 0) *covered += w * h;
  return 1;
}

// ---- the target ----

int CTwain::BeginImage(int width, int height, int bitsPerPixel, int samplesPerPixel, int quirk) {
  // Maps the source's format to the target's samples: 24 bits become three 8-bit RGB planes, 1 or
  // 8 bits of one sample stay, and 9 to 16 bits of one sample become 16; anything else is refused
  // with a message.
  if (!m_target) return 0;
  int bits = 0, planes = 1, photometric = kPhotometricMinIsBlack;
  if (bitsPerPixel == 24) {
    bits = 8;
    planes = 3;
    photometric = kPhotometricRgb;
  } else if (samplesPerPixel == 1 && (bitsPerPixel == 1 || bitsPerPixel == 8)) {
    bits = bitsPerPixel;
  } else if (samplesPerPixel == 1 && bitsPerPixel >= 9 && bitsPerPixel <= 16) {
    bits = 16;
  }
  if (bits == 0) {
    std::string message;
    FormatString(message, text::kTwainUnsupportedFormat, bitsPerPixel, samplesPerPixel);
    AfxMessageBox(message, MB_OK);
    return 0;
  }
  if (width <= 0 || height <= 0) {
    AfxMessageBox(text::kTwainBadBlock, MB_OK);
    return 0;
  }
  // Sized in a fresh record first, so a scan too large to hold leaves the
  // target as it was.
  CRasterImage image;
  image.width = width;
  image.height = height;
  image.bitsPerSample = bits;
  image.planes = planes;
  image.photometric = photometric;
  // Only the whole part of each resolution is kept.
  image.xResolution = static_cast<float>(m_imageInfo.XResolution.Whole);
  image.yResolution = static_cast<float>(m_imageInfo.YResolution.Whole);
  image.resolutionUnit = 2;
  if (!image.AllocPixels()) {
    AfxMessageBox(text::kScanNoMemory, MB_OK);
    return 0;
  }
  m_target->MoveFrom(image);
  return 1;
}

// Needs pixels allocated by BeginImage; the band is written by the target's PutBandAligned.
int CTwain::PutRows(int x, int y, int columns, int rows, const BYTE* buffer) {
  if (!m_target || !m_target->pixels) return 0;
  return m_target->PutBandAligned(x, y, buffer, columns, rows);
}

int CTwain::PutRowsDeep(int x, int y, int columns, int rows, const BYTE* buffer) {
  CRasterImage* t = m_target;
  // Only a single-plane 16-bit target, as BeginImage makes for 9 to 16 bits, is written.
  if (!t || !t->pixels || !buffer || t->bitsPerSample != 16 || t->planes != 1) return 0;
  // Source rows are padded to 4 bytes at 2 bytes per column: 3 columns take 8 bytes.
  const std::int64_t stride = PaddedRow(columns, 16);
  // The band is clipped to the target; columns and rows outside it are skipped.
  const int c0 = std::max(x, 0), c1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + columns, t->width));
  const int r0 = std::max(y, 0), r1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + rows, t->height));
  for (int r = r0; r < r1; ++r) {
    if (c1 <= c0) break;
    // The two bytes of each sample are copied as they came, without changing their order.
    const BYTE* src = buffer + (r - std::int64_t{y}) * stride + 2 * (c0 - std::int64_t{x});
    std::memcpy(t->GetRow(r) + 2 * std::int64_t{c0}, src, static_cast<std::size_t>(2 * (c1 - c0)));
  }
  // The target is told its pixels changed even when clipping left nothing to copy.
  t->PixelsChanged();
  return 1;
}

}  // namespace qzn
