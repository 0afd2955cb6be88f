// The project file: the document's archive layout, saving with a backup of
// the previous file, and loading that changes the workspace only when the
// whole file was read.
#include "app/projectfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <system_error>

#include "app/qzndoc.h"
#include "model/helpers.h"
#include "model/layer.h"
#include "platform/atomicfile.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_app.h"
#include "resources/messages_common.h"

namespace qzn {

namespace fs = std::filesystem;

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

namespace {

void WriteRect(CArchive& ar, const RECT& r) { ar << r.left << r.top << r.right << r.bottom; }
void ReadRect(CArchive& ar, RECT& r) { ar >> r.left >> r.top >> r.right >> r.bottom; }

// Why a project is refused, said in full: the exceptions below carry what
// the user is told, so no refusal is a bare "invalid file".
struct CProjectRefusal : CArchiveException {
  CProjectRefusal(Cause cause, const char* what) : CArchiveException(cause, what) {}
};

// A stored extent no workspace can have: its sides out of order, or a width
// or height beyond the int range (an extent with top INT32_MIN made the
// workspace's size overflow).
struct CBadExtent : CProjectRefusal {
  CBadExtent() : CProjectRefusal(badCount, "extent") {}
};

bool ExtentFits(const RECT& r) {
  const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left + 1;
  const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top + 1;
  return w >= 1 && h >= 1 && w <= INT32_MAX && h <= INT32_MAX;
}

void CheckExtent(const RECT& r) {
  if (!ExtentFits(r)) throw CBadExtent();
}

// A version word this program does not know: the layout after it is
// unknown, so nothing of the file can be trusted (a version 1000 was read
// as 9, a version 0 as an empty workspace).
struct CUnknownVersion : CProjectRefusal {
  explicit CUnknownVersion(std::int32_t v) : CProjectRefusal(badSchema, "project version"), version(v) {}
  std::int32_t version;
};

// Bytes after the last item the version has: the version word does not
// belong to the file (a version-9 file labelled 8 lost its notes'
// placements) or the file is damaged.
struct CBytesLeft : CProjectRefusal {
  CBytesLeft(std::int32_t v, std::uint64_t n) : CProjectRefusal(badCount, "bytes left"), version(v), bytes(n) {}
  std::int32_t version;
  std::uint64_t bytes;
};

// A stored number no workspace can hold (UnholdableReason); reason says
// which and where.
struct CBadNumber : CProjectRefusal {
  explicit CBadNumber(std::string r) : CProjectRefusal(badCount, "number"), reason(std::move(r)) {}
  std::string reason;
};

// The archive gave up inside an item: which item, at which byte, and why.
struct CItemUnread : CProjectRefusal {
  CItemUnread(Cause c, const char* i, std::int32_t v, std::uint64_t at)
      : CProjectRefusal(c, "item"), item(i), version(v), offset(at) {}
  const char* item;
  std::int32_t version;  // 0: not read yet
  std::uint64_t offset;
};

const char* FaultText(CArchiveException::Cause cause) {
  switch (cause) {
    case CArchiveException::endOfFile: return res::text::kProjectFaultEnd;
    case CArchiveException::badCount: return res::text::kProjectFaultCount;
    case CArchiveException::badClass: return res::text::kProjectFaultClass;
    case CArchiveException::badIndex: return res::text::kProjectFaultIndex;
    case CArchiveException::badSchema: return res::text::kProjectFaultSchema;
    default: return res::text::kProjectFaultData;
  }
}

// ---- what a project can hold ------------------------------------------------
//
// The reader refuses a file holding a number no workspace can use: a
// coordinate, ID, value, factor or colour statistic that is not finite, an
// extent wider or higher than the int range, a layer or line width outside
// 1..4095 pixels. A finite coordinate is held however far it lies (bounds
// and drawing hold far pixels at the ends of the int range), so a vertex
// the program made at x = 2.2e9 opens again. The save asks the same before
// it writes anything, and refuses naming the element, so no save ever
// leaves a file the program cannot open. (The world file and the control
// points are checked after loading, and refused as a reference without
// refusing the project.)

std::string Number(double v) { return FormatC("%g", v); }

std::string UnholdableLines(const CChainList& lines, const char* set) {
  if (!std::isfinite(lines.m_fCurrentID) || !std::isfinite(lines.m_fIDIncrement))
    return FormatC(res::text::kUnstorableLineListFormat, set, Number(lines.m_fCurrentID).c_str(),
                   Number(lines.m_fIDIncrement).c_str());
  if (lines.m_nCurrentWidth >= CChain::kFirstMovedMark)
    return FormatC(res::text::kUnstorableLineWidthFormat, set, lines.m_nCurrentWidth);
  long long n = 0;
  for (const CChain* c : lines) {
    ++n;
    if (!c) continue;
    if (!std::isfinite(c->m_fID)) return FormatC(res::text::kUnstorableLineIdFormat, set, n, Number(c->m_fID).c_str());
    long long k = 0;
    for (const CFPoint& p : c->m_points) {
      ++k;
      if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return FormatC(res::text::kUnstorableLineVertexFormat, set, n, Number(c->m_fID).c_str(), k,
                       Number(p.x).c_str(), Number(p.y).c_str());
    }
  }
  return std::string();
}

std::string UnholdablePoints(const CPtList& points, const char* set) {
  if (!std::isfinite(points.m_fNextID) || !std::isfinite(points.m_fIDIncrement))
    return FormatC(res::text::kUnstorablePointListFormat, set, Number(points.m_fNextID).c_str(),
                   Number(points.m_fIDIncrement).c_str());
  long long n = 0;
  for (const CPointRec* p : points) {
    ++n;
    if (p && (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->value)))
      return FormatC(res::text::kUnstorablePointFormat, set, n, Number(p->x).c_str(), Number(p->y).c_str(),
                     Number(p->value).c_str());
  }
  return std::string();
}

// The first thing of the workspace no project can hold, said for the user;
// empty when the whole workspace can be stored and read back.
std::string UnholdableReason(const CQznDoc& doc) {
  const RECT& e = doc.m_extent;
  if (!ExtentFits(e)) return FormatC(res::text::kUnstorableExtentFormat, e.left, e.top, e.right, e.bottom);
  if (!std::isfinite(doc.m_fFactor)) return res::text::kUnstorableFactor;
  const char* const shown = "";
  const char* const hidden = res::text::kUnstorableHiddenPrefix;
  for (std::string reason : {UnholdableLines(doc.m_lines, shown), UnholdableLines(doc.m_hiddenLines, hidden),
                             UnholdablePoints(doc.m_points, shown), UnholdablePoints(doc.m_hiddenPoints, hidden)})
    if (!reason.empty()) return reason;
  for (const CLayer& l : doc.m_layers.m_layers)
    if (l.m_nWidth < 1 || l.m_nWidth > CLayer::kMaxWidth)
      return FormatC(res::text::kUnstorableLayerWidthFormat, l.m_strName.c_str(), l.m_nWidth);
  for (std::int64_t i = 0; i < doc.m_colorClasses.GetSize(); ++i) {
    const float* v = doc.m_colorClasses.GetAt(i).Data();
    for (int k = 0; k < 6; ++k)
      if (!std::isfinite(v[k])) return FormatC(res::text::kUnstorableColourClassFormat, static_cast<long long>(i + 1));
  }
  return std::string();
}

// ---- handing a loaded workspace over --------------------------------------

void MoveIDColors(CIDColorList& to, CIDColorList& from) {
  to.DeleteAll();
  to.AdoptAll(from);
  to.m_nModified = 0;
}

void TakeLines(CChainList& to, CChainList& from) {
  to.DeleteAll();
  to.AdoptAll(from);
  to.m_fIDIncrement = from.m_fIDIncrement;
  to.m_nAutoIncrement = from.m_nAutoIncrement;
  to.m_fCurrentID = from.m_fCurrentID;
  to.m_nPolygonsBuilt = from.m_nPolygonsBuilt;
  to.m_nTolerance = from.m_nTolerance;
  to.m_nCurrentWidth = from.m_nCurrentWidth;
  MoveIDColors(to.m_idColors, from.m_idColors);
  to.m_nModified = 0;
}

void TakePoints(CPtList& to, CPtList& from) {
  to.DeleteAll();
  to.AdoptAll(from);
  MoveIDColors(to.m_idColors, from.m_idColors);
  to.m_fNextID = from.m_fNextID;
  to.m_fIDIncrement = from.m_fIDIncrement;
  to.m_nAutoIncrement = from.m_nAutoIncrement;
  to.m_nPointSize = from.m_nPointSize;
  to.m_defaultColor = from.m_defaultColor;
  to.m_pLabelFont = std::move(from.m_pLabelFont);
  to.m_labelColor = from.m_labelColor;
  to.m_nModified = 0;
}

void TakeControlPoints(CControlPtList& to, CControlPtList& from) {
  to.RemoveAll();
  to.AdoptAll(from);
  // The fit belongs to the points it was made from.
  for (int i = 0; i < 4; ++i) {
    to.m_xRow[i] = from.m_xRow[i];
    to.m_yRow[i] = from.m_yRow[i];
  }
  to.m_nType = from.m_nType;
  to.m_coordSys = from.m_coordSys;
  to.m_nModified = 0;
}

void TakeBoxes(CBoxList& to, CBoxList& from) {
  to.RemoveAll();
  to.AdoptAll(from);
  to.m_color = from.m_color;
  to.m_nPenWidth = from.m_nPenWidth;
  to.m_strFileName = std::move(from.m_strFileName);
  to.m_nModified = 0;
}

void TakeNotes(CNoteList& to, CNoteList& from) {
  to.DeleteAll();
  to.AdoptAll(from);
  to.m_textColor = from.m_textColor;
  to.m_strFileName = std::move(from.m_strFileName);
  to.m_pFont = std::move(from.m_pFont);
  to.m_nModified = 0;
}

// Deletes the lines with fewer than two vertices: nothing can draw, pick or
// export them.
void DeleteDegenerateLines(CChainList& lines) {
  for (POSITION pos = lines.GetHeadPosition(); pos;) {
    const POSITION at = pos;
    const CChain* c = lines.GetNext(pos);
    if (!c || c->GetCount() < 2) lines.RemoveAt(at);
  }
}

// A second name for the file (a hard link, else a copy) at a fresh
// temporary path beside it; empty when it cannot be made. A project reached
// through a symbolic link is kept by the file the link points to.
std::string StageCopy(const std::string& path) {
  std::error_code linkError;
  const fs::path real = fs::is_symlink(path, linkError) ? fs::canonical(path, linkError) : fs::path(path);
  if (linkError) return std::string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staged =
        path + ".bak" + std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(attempt);
    if (::link(real.c_str(), staged.c_str()) == 0) return staged;
    if (errno == EEXIST) continue;
    std::error_code ec;
    if (fs::copy_file(real, staged, fs::copy_options::none, ec)) return staged;
    if (ec == std::errc::file_exists) continue;
    fs::remove(staged, ec);
    return std::string();
  }
  return std::string();
}

}  // namespace

std::string ProjectBackupPath(const std::string& projectPath) {
  CFilePath p(projectPath);
  return p.GetDirectory() + p.GetNamePart() + ".pbk";
}

std::string FindProjectImage(const std::string& projectPath, const std::string& storedImagePath) {
  if (storedImagePath.empty()) return std::string();
  if (IsRegularFile(storedImagePath)) return storedImagePath;
  CFilePath stored(storedImagePath);
  const std::string name = stored.GetFileName(true);
  if (name.empty()) return std::string();
  CFilePath project(projectPath);
  std::string folder = project.GetDirectory();
  if (folder.empty()) folder = ".";
  const std::string beside = (fs::path(folder) / name).string();
  if (IsRegularFile(beside)) return beside;
  // The Windows program did not keep the case of names; a folder holds few
  // enough files to look through.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (LayerNamesEqual(candidate, name) && IsRegularFile(it->path().string())) return it->path().string();
  }
  return std::string();
}

// ---- the layout -------------------------------------------------------------

namespace {

// The threshold word holds the high end in its low 16 bits and the low end
// in its high 16 bits; 0 has always meant that no pair is set, so a pair
// set to (0, 0) (the grey value 0 alone) needs a word of its own: 0x8000 in
// the high half, which no grey value fills. Readers that take a high end of
// 0 for no pair (the older programs) see no pair there, as they saw for
// (0, 0) before; every other word means what it always did.
constexpr std::uint32_t kZeroPairSet = 0x80000000u;

std::int32_t PackThresholdWord(const CQznDoc& doc) {
  if (!doc.HasThreshold()) return 0;
  const auto word = static_cast<std::uint32_t>(doc.m_nThreshHigh & 0xFFFF) |
                    (static_cast<std::uint32_t>(doc.m_nThreshLow & 0xFFFF) << 16);
  return static_cast<std::int32_t>(word == 0 ? kZeroPairSet : word);
}

void UnpackThresholdWord(CQznDoc& doc, std::int32_t stored) {
  const auto word = static_cast<std::uint32_t>(stored);
  doc.m_nThreshHigh = doc.m_nThreshLow = 0;
  doc.m_bThreshSet = false;
  if (word == kZeroPairSet)
    doc.SetThreshold(0, 0);
  else if (word != 0)
    doc.SetThreshold(static_cast<int>(word >> 16), static_cast<int>(word & 0xFFFF));
}

}  // namespace

// The twelve member sets, in their stored order, each in its own layout;
// reading names the set being read.
void CQznDoc::SerializeMemberSets(CArchive& ar, const char** reading) {
  namespace t = res::text;
  const struct {
    CObject* set;
    const char* name;
  } sets[] = {{&m_lines, t::kProjectItemLines},
              {&m_points, t::kProjectItemPoints},
              {&m_controlPts, t::kProjectItemControlPoints},
              {&m_textBlocks, t::kProjectItemTextBlocks},
              {&m_crossMarks, t::kProjectItemCrossMarks},
              {&m_chars, t::kProjectItemCharacters},
              {&m_notes, t::kProjectItemNotes},
              {&m_tfw, t::kProjectItemWorldFile},
              {&m_hiddenLines, t::kProjectItemHiddenLines},
              {&m_hiddenPoints, t::kProjectItemHiddenPoints},
              {&m_hiddenNotes, t::kProjectItemHiddenNotes},
              {&m_layers, t::kProjectItemLayers}};
  for (const auto& s : sets) {
    if (reading) *reading = s.name;
    s.set->Serialize(ar);
  }
}

void CQznDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteRect(ar, m_extent);
    WriteRect(ar, m_workRect);
    ar << static_cast<std::int32_t>(kProjectVersion) << m_fFactor << PackThresholdWord(*this);
    for (const std::string& p : m_paths) ar.WriteString(p);
    ar << static_cast<std::uint16_t>(m_nSpareWord);
    ar << static_cast<std::int32_t>(m_display.nodeColor) << static_cast<std::int32_t>(m_display.endColor);
    SerializeMemberSets(ar);
    CIDColorList lineColors, pointColors;
    lineColors.Copy(m_lines.m_idColors);
    lineColors.Serialize(ar);
    pointColors.Copy(m_points.m_idColors);
    pointColors.Serialize(ar);
    // The end-point setting is stored twice; the later copy is the one read.
    ar << static_cast<std::int32_t>(m_lineTool.snapToEndPoints) << static_cast<std::int32_t>(m_lineTool.autoTrace)
       << static_cast<std::int32_t>(m_lineTool.snap) << static_cast<std::int32_t>(m_lineTool.snapToEndPoints)
       << static_cast<std::int32_t>(m_lineTool.snapDistance);
    ar << static_cast<std::int32_t>(m_nDecimalIDs);
    m_colorClasses.SerializeTagged(ar);
    m_notes.SerializePlacements(ar);
    m_hiddenNotes.SerializePlacements(ar);
  } else {
    namespace t = res::text;
    std::int32_t version = 0;  // 0 until it is read
    const char* reading = t::kProjectItemHead;
    try {
      ReadRect(ar, m_extent);
      ReadRect(ar, m_workRect);
      std::int32_t threshold = 0;
      ar >> version;
      if (version < kOldestProjectVersion || version > kProjectVersion) throw CUnknownVersion(version);
      CheckExtent(m_extent);
      ar >> m_fFactor >> threshold;
      UnpackThresholdWord(*this, threshold);
      for (std::string& p : m_paths) p = ar.ReadString();
      std::uint16_t spare = 0;
      ar >> spare;
      m_nSpareWord = spare;
      if (version >= 4) {
        reading = t::kProjectItemDisplay;
        std::int32_t a = 0, b = 0;
        ar >> a >> b;
        m_display.nodeColor = static_cast<COLORREF>(a);
        m_display.endColor = static_cast<COLORREF>(b);
      }
      if (version >= 3) {
        // The stored tables replace the point lists' default ID colours.
        m_points.m_idColors.DeleteAll();
        m_hiddenPoints.m_idColors.DeleteAll();
        SerializeMemberSets(ar, &reading);
      }
      if (version >= 5) {
        // The same tables again: they replace what the lists brought rather
        // than being added to it, so a table does not grow with every load.
        reading = t::kProjectItemIdColours;
        CIDColorList lineColors, pointColors;
        lineColors.Serialize(ar);
        pointColors.Serialize(ar);
        MoveIDColors(m_lines.m_idColors, lineColors);
        MoveIDColors(m_points.m_idColors, pointColors);
      }
      if (version >= 6) {
        reading = t::kProjectItemLineTool;
        std::int32_t v[5] = {};
        for (std::int32_t& x : v) ar >> x;
        m_lineTool.autoTrace = v[1];
        m_lineTool.snap = v[2];
        m_lineTool.snapToEndPoints = v[3];
        m_lineTool.snapDistance = v[4];
      }
      if (version >= 7) {
        reading = t::kProjectItemDecimalIds;
        std::int32_t d = 0;
        ar >> d;
        m_nDecimalIDs = d;
      }
      if (version >= 8) {
        reading = t::kProjectItemColourClasses;
        m_colorClasses.SerializeTagged(ar);
      }
      if (version >= 9) {
        reading = t::kProjectItemPlacements;
        m_notes.SerializePlacements(ar);
        m_hiddenNotes.SerializePlacements(ar);
      }
    } catch (const CProjectRefusal&) {
      throw;
    } catch (const CArchiveException& e) {
      throw CItemUnread(e.m_cause, reading, version, ar.GetBuffer().size() - ar.BytesLeft());
    }
    // Files before version 3 may hold members in a layout older than any
    // read here: ReadProject tells of them.
    if (version >= 3 && ar.BytesLeft() != 0) throw CBytesLeft(version, ar.BytesLeft());
    if (std::string reason = UnholdableReason(*this); !reason.empty()) throw CBadNumber(std::move(reason));
  }
  m_nVersion = 3;
  m_lines.m_nModified = m_points.m_nModified = m_controlPts.m_nModified = 0;
  m_textBlocks.m_nModified = m_crossMarks.m_nModified = m_chars.m_nModified = 0;
  m_notes.m_nModified = m_nTfwModified = m_layers.m_nModified = 0;
  m_hiddenLines.m_nModified = m_hiddenPoints.m_nModified = m_hiddenNotes.m_nModified = 0;
  m_nSettingsModified = 0;
}

void CQznDoc::TakeProjectData(CQznDoc& from) {
  m_extent = from.m_extent;
  m_workRect = from.m_workRect;
  m_fFactor = from.m_fFactor;
  m_nThreshHigh = from.m_nThreshHigh;
  m_nThreshLow = from.m_nThreshLow;
  m_bThreshSet = from.m_bThreshSet;
  for (int i = 0; i < kPathCount; ++i) m_paths[i] = std::move(from.m_paths[i]);
  m_nSpareWord = from.m_nSpareWord;
  m_display = from.m_display;
  TakeLines(m_lines, from.m_lines);
  TakePoints(m_points, from.m_points);
  TakeControlPoints(m_controlPts, from.m_controlPts);
  TakeBoxes(m_textBlocks, from.m_textBlocks);
  TakeBoxes(m_crossMarks, from.m_crossMarks);
  m_chars.TakeFrom(from.m_chars);
  TakeNotes(m_notes, from.m_notes);
  m_tfw = from.m_tfw;
  TakeLines(m_hiddenLines, from.m_hiddenLines);
  TakePoints(m_hiddenPoints, from.m_hiddenPoints);
  TakeNotes(m_hiddenNotes, from.m_hiddenNotes);
  m_layers.m_layers = std::move(from.m_layers.m_layers);
  m_layers.m_nModified = 0;
  m_lineTool = from.m_lineTool;
  m_nDecimalIDs = from.m_nDecimalIDs;
  m_colorClasses = from.m_colorClasses;
  m_nVersion = from.m_nVersion;
  m_nTfwModified = 0;
}

// ---- saving -------------------------------------------------------------------

std::string CQznDoc::ProjectUnholdableReason() const { return UnholdableReason(*this); }

int CQznDoc::BackupProjectFile(const std::string& path) {
  if (!IsRegularFile(path)) return 1;
  const std::string staged = StageCopy(path);
  if (staged.empty()) return 0;
  std::error_code ec;
  fs::rename(staged, ProjectBackupPath(path), ec);
  if (ec) fs::remove(staged, ec);
  return ec ? 0 : 1;
}

int CQznDoc::SaveProject(const std::string& path) {
  const std::string target = path.empty() ? m_paths[kPathProject] : path;
  if (target.empty()) return 0;
  if (!path.empty()) m_paths[kPathProject] = path;
  CWaitCapture wait;

  // The whole project is laid out in memory first; the file on disk is
  // replaced only by a complete, synced copy, and the previous file becomes
  // the ".pbk" only once the new one is in place.
  // Laying the project out clears the modified flags; a save that then
  // fails must leave the changes marked unsaved.
  int* const flags[] = {
      &m_lines.m_nModified,      &m_points.m_nModified,      &m_controlPts.m_nModified,   &m_textBlocks.m_nModified,
      &m_crossMarks.m_nModified, &m_chars.m_nModified,       &m_notes.m_nModified,        &m_nTfwModified,
      &m_layers.m_nModified,     &m_hiddenLines.m_nModified, &m_hiddenPoints.m_nModified, &m_hiddenNotes.m_nModified,
      &m_nSettingsModified};
  int kept[std::size(flags)];
  for (std::size_t i = 0; i < std::size(flags); ++i) kept[i] = *flags[i];
  auto fail = [&](const char* text) {
    for (std::size_t i = 0; i < std::size(flags); ++i) *flags[i] = kept[i];
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return 0;
  };
  // What the reader would refuse is refused here, before anything is
  // written, naming it: a save never leaves a file the program cannot open.
  if (const std::string reason = ProjectUnholdableReason(); !reason.empty())
    return fail(FormatC(res::text::kProjectNotSavedFormat, reason.c_str()).c_str());
  std::vector<std::uint8_t> bytes;
  try {
    CArchive ar;
    Serialize(ar);
    bytes = ar.GetBuffer();
  } catch (const std::bad_alloc&) {
    return fail(res::text::kErrorNoMemory);
  }
  CAtomicFile file;
  if (!file.Open(target) || !file.Write(bytes.data(), bytes.size())) {
    file.Abort();
    return fail(res::text::kCannotSaveProject);
  }
  std::string staged;
  // A project saved under its backup's own name keeps no backup: putting the
  // old file there would replace the new one.
  if (IsRegularFile(target) && ProjectBackupPath(target) != target) {
    staged = StageCopy(target);
    if (staged.empty()) {
      // Without a backup the previous project would be gone for good.
      file.Abort();
      return fail(res::text::kCannotSaveProject);
    }
  }
  std::error_code ec;
  if (!file.Commit()) {
    if (!staged.empty()) fs::remove(staged, ec);
    return fail(res::text::kCannotSaveProject);
  }
  if (!staged.empty()) {
    fs::rename(staged, ProjectBackupPath(target), ec);
    if (ec) fs::remove(staged, ec);
  }
  return 1;
}

// ---- loading ------------------------------------------------------------------

namespace {

// The version word of a project's bytes (item 3).
constexpr std::size_t kVersionOffset = 32;

std::int32_t StoredVersion(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && kVersionOffset + i < bytes.size(); ++i)
    v |= static_cast<std::uint32_t>(bytes[kVersionOffset + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The newest version from 3 on, other than the file's own, whose layout the
// bytes fit whole; 0 for none. A file whose version word was changed (by
// hand, by another tool, by damage) reads whole under its true version.
int FittingVersion(const std::vector<std::uint8_t>& bytes, std::int32_t stated) {
  if (bytes.size() < kVersionOffset + 4) return 0;
  for (int v = kProjectVersion; v >= 3; --v) {
    if (v == stated) continue;
    std::vector<std::uint8_t> copy = bytes;
    for (std::size_t i = 0; i < 4; ++i)
      copy[kVersionOffset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    try {
      CArchive ar(std::move(copy));
      CQznDoc scratch;
      scratch.Serialize(ar);
      return v;
    } catch (const std::exception&) {
    }
  }
  return 0;
}

std::string FitsHint(const std::vector<std::uint8_t>& bytes, std::int32_t stated) {
  const int fits = FittingVersion(bytes, stated);
  return fits ? FormatC(res::text::kProjectFitsVersionFormat, fits, static_cast<int>(stated)) : std::string();
}

}  // namespace

int CQznDoc::ReadProject(const std::string& path) {
  const std::string target = path.empty() ? m_paths[kPathProject] : path;
  if (target.empty()) return 0;
  CWaitCapture wait;

  std::unique_ptr<CArchive> ar;
  try {
    ar = CArchive::OpenForLoad(target);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(res::text::kErrorNoMemory, MB_OK | MB_ICONSTOP);
    return 0;
  } catch (const std::exception&) {
    AfxMessageBox(res::text::kCannotOpenProject, MB_OK | MB_ICONSTOP);
    return 0;
  }
  const std::vector<std::uint8_t>& bytes = ar->GetBuffer();
  // Read into a workspace of its own: a damaged file changes nothing here.
  // Every refusal says why.
  std::unique_ptr<CQznDoc> loaded;
  std::string refusal;
  try {
    loaded = std::make_unique<CQznDoc>();
    loaded->Serialize(*ar);
  } catch (const std::bad_alloc&) {
    refusal = res::text::kErrorNoMemory;
  } catch (const CBadExtent&) {
    refusal = res::text::kInvalidProjectExtent;
  } catch (const CUnknownVersion& e) {
    refusal = FormatC(res::text::kUnknownProjectVersionFormat, static_cast<int>(e.version), kOldestProjectVersion,
                      kProjectVersion);
  } catch (const CBytesLeft& e) {
    refusal = FormatC(res::text::kProjectBytesLeftFormat, static_cast<int>(e.version),
                      static_cast<unsigned long long>(e.bytes)) +
              FitsHint(bytes, e.version);
  } catch (const CBadNumber& e) {
    refusal = FormatC(res::text::kProjectUnholdableFormat, e.reason.c_str());
  } catch (const CItemUnread& e) {
    const char* fault = FaultText(e.m_cause);
    const auto at = static_cast<unsigned long long>(e.offset);
    refusal = e.version ? FormatC(res::text::kProjectItemFaultFormat, static_cast<int>(e.version), e.item, at, fault) +
                              FitsHint(bytes, e.version)
                        : FormatC(res::text::kProjectHeadFaultFormat, e.item, at, fault);
  } catch (const CArchiveException&) {
    refusal = res::text::kInvalidProjectFile;
  } catch (const std::exception&) {
    refusal = res::text::kCannotReadProjectFile;
  }
  if (refusal.empty() && StoredVersion(bytes) < 3) {
    // A file before version 3 is read to its head. Bytes after it that
    // read whole as a later layout are a newer project whose version word
    // says 2: opening its head alone would show an empty workspace.
    if (ar->BytesLeft() != 0) {
      const int fits = FittingVersion(bytes, 2);
      if (fits)
        refusal = FormatC(res::text::kProjectOldVersionMismatchFormat,
                          static_cast<unsigned long long>(ar->BytesLeft()), fits);
    }
    if (refusal.empty() && !Host().IsQuiet())
      AfxMessageBox(res::text::kOldProjectVersion, MB_OK | MB_ICONEXCLAMATION);
  }
  if (!refusal.empty()) {
    AfxMessageBox(refusal, MB_OK | MB_ICONSTOP);
    return 0;
  }
  loaded->m_layers.FixDuplicateIDs();
  DeleteDegenerateLines(loaded->m_lines);
  DeleteDegenerateLines(loaded->m_hiddenLines);
  TakeProjectData(*loaded);
  m_paths[kPathProject] = target;
  m_lines.m_nModified = m_hiddenLines.m_nModified = 0;
  return 1;
}

}  // namespace qzn
