#include "ui/core/commands3d.h"

#include "app/qzndoc.h"
#include "model/chain.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_view3d.h"
#include "terrain/dembuilder.h"
#include "terrain/demsettings.h"
#include "terrain/gridplane.h"
#include "ui/core/dialogs3d.h"
#include "ui/core/openglview.h"

namespace qzn {

namespace {

RECT ExtentOf(const CQznDoc& doc) {
  RECT e = doc.m_extent;
  NormalizeRect(e);
  return e;
}

// Writes with the builder, then opens the file; the builder's reason when
// it wrote nothing.
int Build(CDemBuilder& builder, bool dem, const std::string& path, const C3DCommandHost& host) {
  int ok;
  {
    CWaitCapture wait;
    ok = dem ? builder.WriteDem() : builder.WriteGrid();
  }
  if (!ok) {
    if (!builder.GetErrorText().empty()) AfxMessageBox(builder.GetErrorText(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // One 3D window at a time: with one open, the file is written but not
  // shown, and the user hears which file it is and how to open it.
  if (host.find3DView && host.find3DView()) {
    AfxMessageBox(FormatC(res::text::kWrittenWhile3DViewOpenFormat, path.c_str()), MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  if (host.open3DView) host.open3DView(path);
  return 1;
}

// The grid of a georeferenced workspace lies in its map coordinates: a
// georeference that cannot be applied is said before the dialog, not after
// it.
bool GeoreferenceUsable(const CQznDoc& doc) {
  CGridPlane plane;
  std::string why;
  if (GridPlaneOf(doc, plane, &why)) return true;
  AfxMessageBox(why, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Lines without a height (ID 0: the frame, grid crosses, roads, contour
// pieces not yet labelled, all left by vectorising) count as height 0 and
// pull the grid down to it. The user hears how many are shown before the
// build and may stop to hide or delete them.
bool GoOnDespiteLinesWithoutHeight(const CQznDoc& doc) {
  const long long n = ShownLinesWithoutHeight(doc);
  if (n == 0) return true;
  return AfxMessageBox(FormatC(res::text::kLinesWithoutHeightFormat, n), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
         IDYES;
}

}  // namespace

long long ShownLinesWithoutHeight(const CQznDoc& doc) {
  long long n = 0;
  for (const CChain* c : doc.m_lines) n += c->m_fID == 0.0f ? 1 : 0;
  return n;
}

bool HasShownLinesOrPoints(const CQznDoc& doc) { return !doc.m_lines.IsEmpty() || !doc.m_points.IsEmpty(); }

bool CanDrapeImage(const CQznDoc& doc, const C3DCommandHost& host) {
  return doc.m_image.HasPixels() && host.find3DView && host.find3DView() != nullptr;
}

int CreateGridFile(CQznDoc& doc, const C3DCommandHost& host) {
  if (!HasShownLinesOrPoints(doc) || !GeoreferenceUsable(doc) || !GoOnDespiteLinesWithoutHeight(doc)) return 0;
  CGridMeshSizeDlg dlg(ExtentOf(doc), &doc);
  if (!host.runDialog || !host.runDialog(dlg)) return 0;
  CDemBuilder builder(&doc.m_lines, &doc, dlg.CellSize(), dlg.outputPath);
  return Build(builder, false, dlg.outputPath, host);
}

int CreateDemFile(CQznDoc& doc, const C3DCommandHost& host) {
  if (!HasShownLinesOrPoints(doc) || !GeoreferenceUsable(doc) || !GoOnDespiteLinesWithoutHeight(doc)) return 0;
  CDemSettingsDlg dlg(ExtentOf(doc), &doc);
  if (!host.runDialog || !host.runDialog(dlg)) return 0;
  CDemSettings settings;
  dlg.FillSettings(settings);
  CDemBuilder builder(&doc.m_lines, &doc, dlg.CellSize(), dlg.outputPath, &settings);
  return Build(builder, true, dlg.outputPath, host);
}

int DrapeImage(CQznDoc& doc, const RECT& rubberBand, const RECT& visibleRect, const C3DCommandHost& host) {
  // The menu may have been enabled before the 3D window closed.
  COpenGLView* view = host.find3DView ? host.find3DView() : nullptr;
  if (!view) {
    AfxMessageBox(res::text::kNo3DView, MB_OK);
    return 0;
  }
  if (!doc.m_image.HasPixels()) return 0;
  const RECT extent = ExtentOf(doc);
  RECT proposed = IsRectEmpty(rubberBand) ? visibleRect : rubberBand;
  RECT rect = extent;
  if (!(proposed == extent)) {
    CDrapeAreaDlg dlg(proposed, extent);
    if (!host.runDialog || !host.runDialog(dlg)) return 0;
    rect = dlg.Result();
  }
  view->SetDrape(&doc, rect);
  return 1;
}

}  // namespace qzn
