/*
 * A table of view commands, assembled once from the command groups, looked up by id and asked
 * whether each may run, is checked, and to run it. A process-wide services pointer, set from
 * outside, lets commands open files in an editor. Without it the failure message is shown.
 * RenderViewPicture composes the display bitmap and overlays into an RGB picture the size of the
 * client area. The vc helpers give the state predicates the tables use, the usual render, palette
 * and repaint sequences, and path and file-dialog building.
 */
#include "ui/core/viewcommands.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "model/helpers.h"
#include "platform/canvas.h"
#include "platform/textfile.h"
#include "resources/messages_app.h"
#include "ui/core/displaybitmap.h"
#include "ui/core/viewcommands_common.h"

namespace qzn {

namespace {

// Null until SetViewServices is called; OpenInEditorOrSay then falls back to the message.
IViewServices* g_services = nullptr;

}  // namespace

void SetViewServices(IViewServices* services) { g_services = services; }
IViewServices* ViewServices() { return g_services; }

void OpenInEditorOrSay(const std::string& path, const std::string& failure) {
  // The lambda holds its own copy of the message, so it does not rely on the caller's string
  // staying alive.
  const auto say = [failure] { AfxMessageBox(failure, MB_OK | MB_ICONEXCLAMATION); };
  if (g_services)
    g_services->OpenInEditor(path, say);
  else
    say();
}

const std::vector<ViewCommand>& ViewCommands() {
  // Built on first use (function-local static, initialised once) and never changed afterwards.
  // Later lookups can therefore hold pointers into it.
  static const std::vector<ViewCommand> all = [] {
    std::vector<ViewCommand> v;
    for (auto part : {vc::ExchangeCommands(), vc::ImageCommands(), vc::LineCommands(), vc::LineDialogCommands(),
                      vc::PointLayerCommands(), vc::GeorefCommands(), vc::PrintCommands(), vc::DisplayCommands(),
                      vc::IdAndDisplayDialogCommands(), vc::TerrainCommands()})
      v.insert(v.end(), part.begin(), part.end());
    return v;
  }();
  return all;
}

const ViewCommand* FindViewCommand(int id) {
  static const std::unordered_map<int, const ViewCommand*> byId = [] {
    std::unordered_map<int, const ViewCommand*> m;
    // emplace keeps the first entry for an id, so with a repeated id the command from the earlier
    // group wins.
    for (const ViewCommand& c : ViewCommands()) m.emplace(c.id, &c);
    return m;
  }();
  const auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->second;
}

bool IsViewCommandEnabled(const CQznView& view, int id) {
  const ViewCommand* c = FindViewCommand(id);
  // A command without a run action is never enabled; one without an enabled predicate is enabled
  // whenever it has one.
  return c && c->run && (!c->enabled || c->enabled(view));
}

bool IsViewCommandChecked(const CQznView& view, int id) {
  const ViewCommand* c = FindViewCommand(id);
  // A command without a checked predicate always shows unchecked.
  return c && c->checked && c->checked(view);
}

bool RunViewCommand(CQznView& view, int id) {
  // Unknown and disabled ids both return false without running anything.
  if (!IsViewCommandEnabled(view, id)) return false;
  FindViewCommand(id)->run(view);
  return true;
}

bool RenderViewPicture(CQznView& view, RgbBitmap& out) {
  // Each side is at least 1 pixel, so a zero-sized client still yields a 1x1 picture.
  const int w = std::max<int>(view.clientSize.cx, 1), h = std::max<int>(view.clientSize.cy, 1);
  std::unique_ptr<CRasterCanvas> dc;
  try {
    dc = std::make_unique<CRasterCanvas>(w, h, RGB(255, 255, 255));
  } catch (const std::bad_alloc&) {
    // When the canvas cannot be allocated, out is left as it was.
    return false;
  }
  const RgbBitmap& disp = view.DisplayBitmap();
  // The image is drawn only when shown and rendered. The overlays are drawn over it, or over
  // white.
  if (view.flags.image && !disp.empty()) dc->PutPicture(disp.rgb.data(), disp.width, disp.height);
  view.DrawOverlays(*dc, RECT{0, 0, w, h});
  out.width = w;
  out.height = h;
  out.rgb = dc->Pixels();
  return true;
}

bool RefusedAsSixteenBit(const CQznView& view) {
  const CQznDoc* doc = view.Document();
  const char* why = doc ? doc->EightBitOnlyRefusal() : nullptr;
  // No document, or no refusal text, means the command may go on.
  if (!why) return false;
  AfxMessageBox(why, MB_OK | MB_ICONSTOP);
  return true;
}

namespace vc {

// ---- state ---------------------------------------------------------------------------------

bool HasDoc(const CQznView& v) { return v.Document() != nullptr; }
bool HasImage(const CQznView& v) { return HasDoc(v) && v.Document()->m_image.HasPixels(); }
bool IsGrey(const CQznView& v) { return HasDoc(v) && v.Document()->IsGreyImage(); }
bool IsRgb(const CQznView& v) { return HasDoc(v) && v.Document()->IsRgbImage(); }
bool IsPalette(const CQznView& v) { return HasDoc(v) && v.Document()->IsPaletteImage(); }
bool IsClassified(const CQznView& v) { return HasDoc(v) && v.Document()->IsClassifiedImage(); }
// Bilevel means one bit per sample.
bool IsBilevel(const CQznView& v) { return HasImage(v) && v.Document()->m_image.bitsPerSample == 1; }
bool HasLines(const CQznView& v) { return HasDoc(v) && !v.Document()->m_lines.IsEmpty(); }
bool HasPoints(const CQznView& v) { return HasDoc(v) && !v.Document()->m_points.IsEmpty(); }
bool HasNotes(const CQznView& v) { return HasDoc(v) && !v.Document()->m_notes.IsEmpty(); }
bool HasBlocks(const CQznView& v) { return HasDoc(v) && !v.Document()->m_textBlocks.IsEmpty(); }
bool HasCrossMarks(const CQznView& v) { return HasDoc(v) && !v.Document()->m_crossMarks.IsEmpty(); }
bool HasChars(const CQznView& v) { return HasDoc(v) && !v.Document()->m_chars.IsEmpty(); }
bool NoLinesAnywhere(const CQznView& v) {
  // Hidden lines count too: true only when neither list holds any, or there is no document.
  return !HasDoc(v) || (v.Document()->m_lines.IsEmpty() && v.Document()->m_hiddenLines.IsEmpty());
}
bool NoPointsAnywhere(const CQznView& v) {
  return !HasDoc(v) || (v.Document()->m_points.IsEmpty() && v.Document()->m_hiddenPoints.IsEmpty());
}
std::int64_t ControlPointCount(const CQznView& v) { return HasDoc(v) ? v.Document()->m_controlPts.GetCount() : 0; }
bool WorldFileActive(const CQznView& v) { return HasDoc(v) && v.Document()->m_tfw.m_nTerms != 0; }
bool InMode(const CQznView& v, EditMode mode) { return v.editMode == mode; }

void SettleTools(CQznView& v) {
  // Settles the current tool only, when there is one.
  if (CEditTool* tool = v.Tool()) tool->FinishAndDrop();
}

// ---- refresh -------------------------------------------------------------------------------

void RenderAndRepaint(CQznView& v, bool reset, bool overview) {
  // The bitmap is repainted only from a successful render; the window is refreshed in any case.
  if (v.RenderDisplayBuffer(reset)) v.PaintDisplayBuffer();
  if (overview) v.UpdateOverview();
  v.Refresh();
}

void RenderWithPalette(CQznView& v, bool reset) {
  if (v.RenderDisplayBuffer(reset)) {
    // The palette is built after rendering and before painting, since painting maps the display
    // buffer through it.
    v.BuildPalette();
    v.PaintDisplayBuffer();
  }
  v.UpdateOverview();
  v.Refresh();
}

void ReallocateDisplay(CQznView& v) {
  if (v.AllocDisplayBuffer(true)) {
    v.BuildPalette();
    v.PaintDisplayBuffer();
  }
  v.Refresh();
}

void OverviewAndFullView(CQznView& v) {
  v.UpdateOverview();
  v.OnViewFullView();
}

// ---- file dialogs ----------------------------------------------------------------------------

std::string WithoutExtension(const std::string& path) {
  // An empty path yields an empty stem rather than going through CFilePath.
  if (path.empty()) return {};
  CFilePath p(path);
  // Drive, directory and name recomposed without the extension.
  return p.GetDrivePart() + p.GetDirPart() + p.GetNamePart();
}

std::string WithExtension(const std::string& path, const std::string& extension) {
  // The extension is given without its dot. For example, a .tif path with "tfw" gives the same
  // stem with ".tfw".
  return WithoutExtension(path) + "." + extension;
}

std::string UpperExtension(const std::string& path) {
  CFilePath p(path);
  std::string ext = p.GetExtPart();
  // A leading dot is dropped before upper-casing, so "a.tif" gives "TIF".
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return Upper(ext);
}

std::string ImageStem(const CQznDoc& doc) { return WithoutExtension(doc.m_paths[CQznDoc::kPathImage]); }

FileDialogRequest FileRequest(FileDialogKind kind, const char* extension, const std::string& name, unsigned flags,
                              const char* filter) {
  FileDialogRequest r;
  r.kind = kind;
  r.defaultExtension = extension;
  r.fileName = name;
  r.flags = flags;
  r.filter = filter;
  return r;
}

}  // namespace vc

}  // namespace qzn
