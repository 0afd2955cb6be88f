// Opening images and projects, the side files beside an image, the
// questions before unsaved work is lost and the saving of the image.
#include <algorithm>
#include <cstdio>

#include "app/qzndoc.h"
#include "app/projectfile.h"
#include "georef/geotiffref.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "raster/imagefile.h"
#include "raster/imaging.h"
#include "raster/jpegpng.h"
#include "raster/gifread.h"
#include "raster/rlcraw.h"
#include "raster/tiffio.h"
#include "resources/messages_app.h"
#include "resources/messages_common.h"
#include "resources/messages_georef.h"

namespace qzn {

namespace {

// The path with its own extension replaced (ext with its dot).
std::string WithExtension(const std::string& path, const char* ext) {
  CFilePath p(path);
  return p.GetDirectory() + p.GetNamePart() + ext;
}

std::string FileNameOf(const std::string& path) {
  CFilePath p(path);
  return p.GetFileName(true);
}

// The open dialog for an image a project names but that cannot be found.
FileDialogRequest OpenImageDialog(const std::string& fileName) {
  FileDialogRequest r;
  r.kind = FileDialogKind::open;
  r.defaultExtension = "tif";
  r.fileName = fileName;
  r.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  r.filter = res::text::kImageFileFilter;
  return r;
}

// A save dialog that asks before overwriting.
FileDialogRequest SaveDialog(const char* extension, const std::string& fileName, const char* filter) {
  FileDialogRequest r;
  r.kind = FileDialogKind::save;
  r.defaultExtension = extension;
  r.fileName = fileName;
  r.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  r.filter = filter;
  return r;
}

// An 8-bit palette image whose colours are all grey (r = g = b) is a grey
// scan: BMP, GIF and PNG files and palette TIFFs from common tools keep grey
// scans so, often with only the grey levels the scan uses. It becomes a
// grey image showing the same picture: each pixel takes its entry's grey
// level (black is zero). A rising ramp is that already; a falling ramp
// becomes white-is-zero, its values kept. The file is not touched. A header
// without pixels becomes the header of that grey image.
void PaletteGreyToGrey(CRasterImage& img) {
  if (img.bitsPerSample != 8 || img.planes != 1 || img.photometric != kPhotometricPalette || !img.HasPalette()) return;
  bool rising = true, falling = true;
  for (int i = 0; i < 256; ++i) {
    if (img.red[i] != img.green[i] || img.red[i] != img.blue[i]) return;
    rising = rising && img.red[i] == i;
    falling = falling && img.red[i] == 255 - i;
  }
  if (!rising && !falling && img.HasPixels()) {
    BYTE grey[256];
    std::copy(img.red, img.red + 256, grey);
    BYTE* p = img.pixels;
    const std::int64_t n = img.GetRowBytes() * static_cast<std::int64_t>(img.height);
    for (std::int64_t i = 0; i < n; ++i) p[i] = grey[p[i]];
  }
  img.photometric = falling && !rising ? kPhotometricMinIsWhite : kPhotometricMinIsBlack;
  img.FreePalette();
}

// A yes/no question of opening. Where nobody can answer it (a command-line
// run) it is not asked: its default answer, yes, is taken, and the caller
// says what it did (Done).
int Answer(const std::string& question) {
  if (!Host().CanAsk()) return IDYES;
  return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION);
}

void Done(const std::string& what) {
  if (!Host().CanAsk()) AfxMessageBox(what, MB_OK | MB_ICONINFORMATION);
}

const char* GeorefFaultText(GeorefFault fault) {
  switch (fault) {
    case GeorefFault::notFinite: return res::text::kGeorefNotFinite;
    case GeorefFault::outOfRange: return res::text::kGeorefOutOfRange;
    case GeorefFault::notSixNumbers: return res::text::kWorldFileUnreadable;
    case GeorefFault::ambiguousComma: return res::text::kGeorefAmbiguousComma;
    case GeorefFault::cutPoint: return res::text::kGeorefCutPoint;
    case GeorefFault::tooFewPoints: return res::text::kGeorefTooFewPoints;
    case GeorefFault::tooFewTablePoints: return res::text::kGeorefTooFewTablePoints;
    case GeorefFault::cannotFit: return res::text::kGeorefPointsCannotFit;
    default: return res::text::kGeorefSingular;
  }
}

}  // namespace

// ---- reading an image -------------------------------------------------------

void CQznDoc::TurnToOrientation(int orientation) {
  // Orientations 5 to 8 store the picture's columns as rows: a transpose
  // first, then the mirror that 1 to 4 need.
  if (orientation >= 5 && orientation <= 8) {
    if (!qzn::TransposeImage(&m_image)) return;
    orientation -= 4;
  }
  const int w = m_image.width, h = m_image.height;
  if (orientation == 2 || orientation == 3) MirrorInPlace(&m_image, 0, 0, w, h, 0);
  if (orientation == 3 || orientation == 4) MirrorInPlace(&m_image, 0, 0, w, h, 1);
}

int CQznDoc::ReadImage(const std::string& path) {
  CImageReadOutcome outcome;
  if (!ReadImageByType(path, m_image, outcome)) {
    // A missing file and an unknown type are said even in a quiet run.
    const bool always = outcome.missing || outcome.type == kImageTypeUnknown;
    if (!outcome.message.empty() && (always || !Host().IsQuiet())) AfxMessageBox(outcome.message, MB_OK | MB_ICONSTOP);
    return 0;
  }
  if (outcome.type != kImageTypeTiff) return 1;
  if (outcome.orientation > 1 && outcome.orientation <= 8 && Answer(res::text::kAskFixOrientation) == IDYES) {
    TurnToOrientation(outcome.orientation);
    Done(res::text::kOrientationFixed);
  }
  // A workspace that holds a georeference of its own (a project's four or
  // more control points, or its world file) keeps it, as it keeps it from
  // the side files: the image's tie points would otherwise put back, at
  // every opening, the points the user has since moved and saved.
  if (!IsGeoreferenced()) TakeImageGeoreference(path);
  return 1;
}

void CQznDoc::TakeImageGeoreference(const std::string& path) {
  // Made and checked aside: what the image brings replaces the workspace's
  // world file or control points only once it can serve. Four or more tie
  // points are control points that are to be the georeference on their
  // own, as the points of a side file are.
  CTfw tfw;
  CControlPtList points;
  GeorefKind kind = GeorefKind::none;
  const char* reason = nullptr;
  if (m_image.geoRasterType == kGeoKeysDamaged) {
    reason = res::text::kGeoTiffKeysDamaged;
  } else {
    kind = GeoTiffGeoreference(m_image, tfw, points);
    const GeorefFault fault = CheckGeoreference(kind, tfw, points);
    if (fault != GeorefFault::none) reason = GeorefFaultText(fault);
  }
  if (!reason) {
    InstallImageGeoreference(kind, tfw, points);
    return;
  }
  // Refused and said; the points the workspace was placing stay.
  RefuseReferenceFile(path, reason);
}

void CQznDoc::TakeMosaicGeoreference(const std::string& path) {
  CQuietScope quiet;
  if (!IsGeoreferenced()) TakeImageGeoreference(path);
  LoadSpatialReference(path);
}

int CQznDoc::LoadImageFile(const std::string& path) {
  m_paths[kPathImage] = path;
  const int loaded = ReadImage(path);
  if (loaded) PaletteGreyToGrey(m_image);
  return loaded;
}

int CQznDoc::ReadImageHeader(const std::string& path, CRasterImage& header) {
  CImageReadOutcome outcome;
  if (!ReadImageByType(path, header, outcome, ImageReadPart::header)) return 0;
  PaletteGreyToGrey(header);
  return 1;
}

// ---- opening ------------------------------------------------------------------

int CQznDoc::OnOpenDocument(const std::string& path) {
  CWaitCapture wait;
  m_nGeorefRefused = 0;
  if (!HasFileExtension(path, ".PRJ")) {
    if (!LoadImageFile(path)) {
      AfxMessageBox(res::text::kImageFileReadError, MB_OK | MB_ICONSTOP);
      return 0;
    }
  } else {
    // The project reader says what is wrong with the file (no project at
    // all, a damaged one, one it cannot open); a second box saying only
    // that reading failed would add nothing.
    if (!ReadProject(path)) return 0;
    AcceptGeoreference(path);
    std::string image = m_paths[kPathImage];
    if (!image.empty()) {
      // A project moved together with its image, or written on Windows,
      // finds it beside itself.
      const std::string found = FindProjectImage(path, image);
      const std::string stored = image;
      // Where someone can answer, the user is told why the open dialog
      // comes and what cancelling it does before it comes.
      const bool told = found.empty() && Host().CanAsk();
      if (told)
        AfxMessageBox(FormatC(res::text::kProjectImageAskFormat, stored.c_str()), MB_OK | MB_ICONINFORMATION);
      image = !found.empty() ? found : AskFilePath(OpenImageDialog(FileNameOf(image)));
      // No image chosen: the lines open on their own, and a user not told
      // before learns which file the project names.
      if (image.empty() && !told)
        AfxMessageBox(FormatC(res::text::kProjectImageMissingFormat, stored.c_str()), MB_OK | MB_ICONEXCLAMATION);
    }
    if (!image.empty() && !LoadImageFile(image)) AfxMessageBox(res::text::kImageReadError, MB_OK | MB_ICONSTOP);
  }
  LoadSpatialReference(path);
  Frequency24to8(&m_image);
  if (m_image.HasPixels()) m_extent = RECT{0, 0, m_image.width - 1, m_image.height - 1};
  m_lines.SetTolerance(m_extent.right - m_extent.left + 1, m_extent.bottom - m_extent.top + 1);
  UpdateLayerBar(this);
  SetPathName(path);
  SetModifiedFlag(true);
  return 1;
}

int CQznDoc::LoadSpatialReference(const std::string& path) {
  if (m_controlPts.GetCount() > 3 || m_tfw.m_nTerms != 0) return 1;
  // A quiet run takes the file without a word; a run nobody can answer
  // takes it and says so once it is loaded. A file taken here is to be the
  // workspace's georeference: one that cannot give it is refused and said,
  // never said to be used.
  //
  // A side file taken is the georeference from then on, also where the
  // image's own was refused before it (damaged GeoTIFF tags beside a good
  // world file): the refusal no longer stands, and the lines are made with
  // the side file, in the window and on the command line alike.
  auto take = [&](const char* question, const char* used, const std::string& file, auto load) {
    const bool quiet = Host().IsQuiet();
    if (!quiet && Answer(question + FileNameOf(file)) == IDNO) return 1;
    const int loaded = load(file);
    if (!loaded || !IsGeoreferenced()) return loaded;
    m_nGeorefRefused = 0;
    if (!quiet) Done(used + FileNameOf(file));
    return loaded;
  };
  const std::string cpt = FindSideFile(path, ".cpt");
  if (!cpt.empty())
    return take(res::text::kAskControlPointFile, res::text::kUsedControlPointFile, cpt,
                [this](const std::string& file) { return LoadControlPointFile(file, true); });
  const std::string tfw = FindWorldFile(path);
  if (!tfw.empty())
    return take(res::text::kAskWorldFile, res::text::kUsedWorldFile, tfw,
                [this](const std::string& file) { return LoadWorldFile(file); });
  const std::string tab = FindSideFile(path, ".tab");
  if (!tab.empty())
    return take(res::text::kAskTabFile, res::text::kUsedTabFile, tab,
                [this](const std::string& file) { return LoadTabFile(file); });
  return 1;
}

int CQznDoc::LoadControlPoints(const std::string& path) { return LoadControlPointFile(path, false); }

int CQznDoc::LoadControlPointFile(const std::string& path, bool asReference) {
  const bool worldFile = m_tfw.m_nTerms != 0;
  if (worldFile && AfxMessageBox(res::text::kAskControlPointsReplaceWorldFile, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 1;
  const bool append =
      !m_controlPts.IsEmpty() && AfxMessageBox(res::text::kAskRemoveControlPoints, MB_YESNO | MB_ICONQUESTION) != IDYES;
  if (!TakeReferencePoints(path, false, append, asReference)) return 0;
  if (worldFile) {
    m_tfw.Reset();
    m_nTfwModified = 1;
  }
  m_paths[kPathControlPoints] = path;
  return 1;
}

int CQznDoc::TakeReferencePoints(const std::string& path, bool table, bool append, bool asReference) {
  // Read aside: the workspace's references change only when the file gave
  // usable points.
  CControlPtList read;
  GeorefFault damage = GeorefFault::none;
  if (!(table ? read.LoadTab(path, 1, &damage) : read.Load(path, 1, &damage))) {
    if (damage == GeorefFault::none) return 0;  // the reader has said why
    return RefuseReferenceFile(path, GeorefFaultText(damage));
  }
  if (read.IsEmpty()) return RefuseReferenceFile(path, res::text::kNoControlPointsRead);
  // A table of three points, MapInfo's least, is an exact affine
  // registration (GDAL reads it so), wherever a table is taken: it becomes
  // the workspace's world file, in place of its control points. Taken as
  // the georeference, a table of fewer is refused for what a table needs
  // (after what is wrong with its numbers, as for control points).
  if (table && !append && asReference && read.GetCount() < 3) {
    const GeorefFault fault = read.Check();
    return RefuseReferenceFile(path,
                               GeorefFaultText(fault != GeorefFault::none ? fault : GeorefFault::tooFewTablePoints));
  }
  if (table && !append && read.GetCount() == 3) {
    CTfw affine;
    const GeorefFault fault = read.AffineRegistration(affine);
    if (fault != GeorefFault::none) return RefuseReferenceFile(path, GeorefFaultText(fault));
    m_controlPts.RemoveAll();
    m_tfw = affine;
    m_nTfwModified = 1;
    return 1;
  }
  // The points the workspace would hold: they must give the georeference
  // when the file is taken as one, and when they are enough to count as one
  // (fewer, they are points still being placed, and claim none).
  const CControlPtList* held = &read;
  CControlPtList combined, fromFile;
  if (append) {
    if (!combined.CopyFrom(m_controlPts) || !fromFile.CopyFrom(read)) {
      AfxMessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONSTOP);
      return 0;
    }
    combined.AdoptAll(fromFile);
    held = &combined;
  }
  const GeorefFault fault = asReference || held->GetCount() >= 4 ? held->CheckAsGeoreference() : held->Check();
  if (fault != GeorefFault::none) return RefuseReferenceFile(path, GeorefFaultText(fault));
  if (!append) m_controlPts.RemoveAll();
  m_controlPts.AdoptAll(read);
  m_controlPts.m_nModified = 1;
  return 1;
}

int CQznDoc::LoadWorldFile(const std::string& path) {
  const bool points = !m_controlPts.IsEmpty();
  if (points && AfxMessageBox(res::text::kAskWorldFileReplacesControlPoints, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 1;
  CTfw read;
  GeorefFault fault = GeorefFault::none;
  // A file that cannot be opened has been reported by the reader; one that
  // opens holds no six numbers that can be read.
  if (!read.Read(path, &fault))
    return fault == GeorefFault::none ? 0 : RefuseReferenceFile(path, GeorefFaultText(fault));
  fault = read.Check();
  if (fault != GeorefFault::none) return RefuseReferenceFile(path, GeorefFaultText(fault));
  if (points) m_controlPts.RemoveAll();
  m_tfw = read;
  m_paths[kPathWorldFile] = path;
  m_nTfwModified = 1;
  return 1;
}

int CQznDoc::SaveControlPoints(const std::string& path) {
  if (!m_controlPts.Save(path)) {
    AfxMessageBox(res::text::kSaveControlPointsError, MB_OK | MB_ICONSTOP);
    return 0;
  }
  m_paths[kPathControlPoints] = path;
  return 1;
}

int CQznDoc::LoadTabFile(const std::string& path) {
  const bool append =
      !m_controlPts.IsEmpty() && AfxMessageBox(res::text::kAskRemoveControlPoints, MB_YESNO | MB_ICONQUESTION) != IDYES;
  return TakeReferencePoints(path, true, append, true);
}

int CQznDoc::LoadControlPointTable(const std::string& path) { return TakeReferencePoints(path, true, false, false); }

int CQznDoc::AcceptGeoreference(const std::string& source) {
  GeorefFault fault = m_tfw.Check();
  if (fault == GeorefFault::none) fault = m_controlPts.Check();
  if (fault == GeorefFault::none) return 1;
  return RefuseGeoreference(source, GeorefFaultText(fault));
}

int CQznDoc::RefuseGeoreference(const std::string& source, const char* reason) {
  m_tfw.Reset();
  m_controlPts.RemoveAll();
  m_nTfwModified = 0;
  m_nGeorefRefused = 1;
  // Said even in a quiet run: lines written without it would be in pixels.
  AfxMessageBox(FormatC(res::text::kGeoreferenceRefusedFormat, source.c_str(), reason), MB_OK | MB_ICONSTOP);
  return 0;
}

int CQznDoc::RefuseReferenceFile(const std::string& source, const char* reason) {
  m_nGeorefRefused = 1;
  AfxMessageBox(FormatC(res::text::kGeoreferenceRefusedFormat, source.c_str(), reason), MB_OK | MB_ICONSTOP);
  return 0;
}

// ---- unsaved work -------------------------------------------------------------

int CQznDoc::SaveDataIfModified() {
  if (!IsDataModified()) return 1;
  const int answer = AfxMessageBox(res::text::kAskSaveData, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return 1;
  if (answer != IDYES) return 0;
  if (!m_paths[kPathProject].empty()) return SaveProjectWithImage(m_paths[kPathProject]);
  const std::string start =
      m_image.HasPixels() && !m_paths[kPathImage].empty() ? WithExtension(m_paths[kPathImage], ".prj") : "*.prj";
  const std::string chosen = AskFilePath(SaveDialog("prj", start, res::text::kProjectFileFilter));
  if (chosen.empty()) return 0;
  return SaveProjectWithImage(chosen);
}

int CQznDoc::SaveImageIfModified() {
  if (!m_nImageModified) return 1;
  // Asked as the data question is: 取消 (and Esc, and the box's close
  // box) keeps the workspace and its image; only 是 writes anything.
  const int answer = AfxMessageBox(res::text::kAskSaveImage, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return 1;
  if (answer != IDYES) return 0;
  return SaveImageToChosenFile(m_paths[kPathImage].empty() ? "*.tif" : m_paths[kPathImage]);
}

int CQznDoc::SaveModified() {
  m_nImageAskedWithProject = 0;
  if (!SaveDataIfModified()) return 0;
  // The project just saved asked about the image before it named it.
  if (m_nImageAskedWithProject) return 1;
  const bool projectCurrent = !IsDataModified();
  if (!SaveImageIfModified()) return 0;
  // The image saved under a name its project, written before, does not
  // name: the project is asked about again, so that it names the image.
  if (projectCurrent && IsDataModified()) return SaveDataIfModified();
  return 1;
}

int CQznDoc::SaveImageToChosenFile(const std::string& proposed) {
  const std::string chosen = AskFilePath(SaveDialog("tif", proposed, res::text::kTiffFileFilter));
  if (chosen.empty()) return 0;
  if (!OnSaveDocument(chosen)) {
    AfxMessageBox(res::text::kSaveImageError, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return 1;
}

int CQznDoc::SaveImageForProject(const std::string& projectPath) {
  if (!m_image.HasPixels()) return 1;
  // A project keeps the image's path, not its pixels: an image with no file
  // (a mosaic, a composite, a scan) or one whose file is gone would be
  // named by nothing, or by a path where nothing is, and one with unsaved
  // changes by a file that lacks them.
  const bool hasFile = IsRegularFile(m_paths[kPathImage]);
  if (hasFile && !m_nImageModified) return 1;
  m_nImageAskedWithProject = 1;
  const int answer = AfxMessageBox(hasFile ? res::text::kAskSaveImage : res::text::kAskSaveImageForProject,
                                   MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return 1;
  if (answer != IDYES) return 0;
  const std::string proposed = !m_paths[kPathImage].empty() ? m_paths[kPathImage] : WithExtension(projectPath, ".tif");
  return SaveImageToChosenFile(proposed);
}

int CQznDoc::SaveProjectWithImage(const std::string& path) {
  if (!SaveImageForProject(path)) return 0;
  return SaveProject(path);
}

// ---- saving the image ---------------------------------------------------------

int CQznDoc::OnSaveDocument(const std::string& path) {
  if (HasFileExtension(path, ".JPG")) {
    if (!IsGreyImage() && !IsRgbImage()) {
      AfxMessageBox(res::text::kJpegOnlyGreyOrRgb, MB_OK | MB_ICONSTOP);
      return 0;
    }
    if (!WriteJpegFile(path, 50, m_image)) {
      AfxMessageBox(res::text::kJpegSaveError, MB_OK | MB_ICONSTOP);
      return 0;
    }
  } else if (HasFileExtension(path, ".PNG")) {
    if (!WritePngFile(path, m_image)) {
      AfxMessageBox(res::text::kPngSaveError, MB_OK | MB_ICONSTOP);
      return 0;
    }
  } else {
    if ((m_controlPts.GetCount() > 3 || m_tfw.m_nTerms != 0) &&
        AfxMessageBox(res::text::kAskSaveGeoTiff, MB_YESNO | MB_ICONQUESTION) == IDYES)
      PutGeoreferenceIntoImage();  // a rotated world file goes as the model transformation
    const int compression = IsBilevelImage() ? 4 : IsPaletteImage() ? 32773 : 1;
    if (!WriteTiffImage(path, m_image, compression)) {
      AfxMessageBox(res::text::kSaveFileError, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
  }
  // A project already written names the image by its old name, or by
  // none: until it is saved again it does not describe the workspace.
  if (path != m_paths[kPathImage] && !m_paths[kPathProject].empty()) SetSettingsModified();
  m_paths[kPathImage] = path;
  m_nImageModified = 0;
  return 1;
}

}  // namespace qzn
