/*
 * Registers the image commands and opens new image workspaces. Four commands are added to every
 * image view's command table through a registrar. Three commands on the main frame each show a
 * dialog and, on OK, build or open an image. NewImageWorkspace is the shared path for built
 * images: it creates a document through the manager, moves the raster into it, derives extent and
 * line tolerance, runs an optional hook, then titles the document and its views' frames. Each
 * frame handler returns the new document, or null when the dialog is cancelled or the build fails.
 */
#include "ui/imagecommands.h"

#include "app/qzndoc.h"
#include "platform/host.h"
#include "raster/mosaic.h"
#include "resources/commands.h"
#include "resources/messages_imagedlgs.h"
#include "ui/app.h"
#include "ui/core/imagecmds.h"
#include "ui/core/mosaicdlgs.h"
#include "ui/core/qznview.h"
#include "ui/core/rawimagedlg.h"
#include "ui/docview.h"
#include "ui/mainframe.h"
#include "ui/wxtext.h"

namespace qzn {

void RegisterImageDialogCommands(CDesktop& d) {
  // The registrar joins a process-wide list that every later view's table receives, so it must be
  // added only once however often this runs; the frame commands below are added on every call.
  static bool registered = false;
  if (!registered) {
    registered = true;
    AddViewCommandRegistrar([](CCommandTable& t, CQznView& v) {
      t.Add(
          cmd::kVectorAutoVectorize, [&v] { OnVectorAutoVectorize(v); }, [&v] { return CanAutoVectorize(v); });
      t.Add(
          cmd::kImageThreshold, [&v] { OnImageThreshold(v); }, [&v] { return CanSetThreshold(v); });
      t.Add(
          cmd::kLineSetSmoothing, [&v] { OnSetSmoothing(v); }, [&v] { return CanSetSmoothing(v); });
      t.Add(
          cmd::kImageInfo, [&v] { OnImageInfo(v); }, [&v] { return CanShowImageInfo(v); });
    });
  }
  // The lambdas hold d by reference, so the desktop must outlive its frame's command table.
  CCommandTable& t = d.frame->Commands();
  t.Add(cmd::kImageMosaic, [&d] { OnImageMosaic(d); });
  t.Add(cmd::kFileRawImage, [&d] { OnFileRawImage(d); });
  t.Add(cmd::kImageComposite, [&d] { OnImageComposite(d); });
}

wxDocument* NewImageWorkspace(CDesktop& d, CRasterImage& image, const std::string& title,
                              const std::function<void(CQznDoc&)>& prepare) {
  wxDocument* doc = d.manager->CreateDocument(wxEmptyString, wxDOC_NEW);
  // Creation can fail; the caller then gets null and the image stays with the caller.
  if (!doc) return nullptr;
  CQznDoc& workspace = static_cast<CWxDocument*>(doc)->Doc();
  workspace.m_image.MoveFrom(image);
  // Extent and line tolerance are derived from the moved-in image, so they must follow the move.
  workspace.ResetExtent();
  workspace.m_lines.SetTolerance(workspace.m_image.width, workspace.m_image.height);
  workspace.SetImageModified(1);
  // The hook runs once the image and extent are set and before the views update, so what it sets
  // shows in the first redraw.
  if (prepare) prepare(workspace);
  doc->SetTitle(U8(title));
  // Frames made together with the document still show the default name, so each takes the new
  // title.
  for (wxView* view : doc->GetViewsVector())
    if (wxWindow* frame = view->GetFrame()) frame->SetLabel(doc->GetTitle());
  doc->UpdateAllViews();
  return doc;
}

wxDocument* OnImageMosaic(CDesktop& d) {
  CMosaicDlg dlg;
  if (DoModal(dlg) != IDOK) return nullptr;
  CRasterImage image;
  if (!BuildMosaicImage(dlg, image)) {
    AfxMessageBox(res::text::kMosaicError, MB_OK | MB_ICONSTOP);
    return nullptr;
  }
  return NewImageWorkspace(d, image, res::text::kMosaicTitle, [&dlg](CQznDoc& workspace) {
    // The mosaic lies on the first image's pixel grid: its georeference
    // holds for the whole, taken without questions.
    if (dlg.Mode() == kMosaicGeoreferenced) workspace.TakeMosaicGeoreference(dlg.images.front());
  });
}

wxDocument* OnFileRawImage(CDesktop& d) {
  CRawImageDlg dlg;
  if (DoModal(dlg) != IDOK) return nullptr;
  // The header written is opened as any image file: the workspace reports
  // a file it cannot read and is not kept.
  if (!OpenWorkspace(dlg.headerFile)) return nullptr;
  // After a successful open, the workspace just opened is the manager's current document.
  return d.manager->GetCurrentDocument();
}

wxDocument* OnImageComposite(CDesktop& d) {
  CColorCompositeDlg dlg;
  if (DoModal(dlg) != IDOK) return nullptr;
  CRasterImage image;
  if (!BuildCompositeImage(dlg, image)) {
    AfxMessageBox(res::text::kMosaicError, MB_OK | MB_ICONSTOP);
    return nullptr;
  }
  return NewImageWorkspace(d, image, res::text::kCompositeTitle);
}

}  // namespace qzn
