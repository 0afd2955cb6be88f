/*
 * Decides the enabled and checked state of every editing command and runs them against a view, and
 * registers the tool factory for each edit mode. The command ids are grouped into fixed family
 * tables; EditCommandIds joins them, and membership in a table picks the rule applied. State and
 * running both read the view's editMode and its current tool, which can differ while another tool
 * stands in; RunEditCommand refuses ids outside the tables and any id GetEditCommandState reports
 * disabled, then switches modes or forwards the id to the current tool.
 */
#include "ui/core/editcommands.h"

#include <algorithm>
#include <array>
#include <new>

#include "raster/mosaic.h"
#include "resources/commands.h"
#include "resources/toolcommands.h"
#include "ui/core/angletool.h"
#include "ui/core/cptool.h"
#include "ui/core/imagetool.h"
#include "ui/core/linetool.h"
#include "ui/core/mergetool.h"
#include "ui/core/notetool.h"
#include "ui/core/pointtool.h"
#include "ui/core/roitool.h"
#include "ui/core/textblocktool.h"
#include "ui/core/qznview.h"

namespace qzn {

namespace {

using namespace cmd;

// Membership here makes an id a line-tool command; the table's order is also its order in
// EditCommandIds.
constexpr int kLineSubCommands[] = {
    kLineNew,      kLineRectangle,  kLineCircle,     kLineMoveNode,     kLineDeleteNode, kLineDelete,    kLineAddNode,
    kLineSplit,    kLineAssignId,   kLineShow,       kLineContour,      kLineJoin,       kLineCopy,      kLineMove,
    kLineClose,    kLineCrossMarks, kLineMultiTrace, kLineSetLayer,     kLinePolygon,    kLineSmooth,    kLineBSpline,
    kLineFreehand, kLineSnapNodes,  kLineSnapEnds,   kLineSnapDistance, kLineSetId,      kLineAutoTrace, kLineDeleteAll,
};
constexpr int kPointSubCommands[] = {kPointNew,    kPointMove,     kPointDelete, kPointAssignId,
                                     kPointShowId, kPointSetLayer, kPointSetId};
constexpr int kCpSubCommands[] = {kCpNew, kCpMove, kCpDelete, kCpModify, kCpCheck, kCpPick};
constexpr int kNoteSubCommands[] = {kNoteAdd, kNoteDelete, kNoteModify, kNoteSetLayer, kNoteMove, kNoteRotate};
constexpr int kBlockSubCommands[] = {kBlockDeleteLines, kBlockDeleteAll, kBlockRestore, kBlockAdd,     kBlockRemove,
                                     kBlockGroup,       kBlockUngroup,   kBlockTestOcr, kBlockTrainOcr};
constexpr int kPixelSubCommands[] = {kImageShowValue, kImagePaint, kImageDrawLine, kImageFill, kImageMapValues};
constexpr int kRoiSubCommands[] = {kRoiRectangle, kRoiCircle, kRoiPolygon};
// Commands that switch modes or act on their own; each has an explicit case in GetEditCommandState
// and RunEditCommand.
constexpr int kOtherCommands[] = {
    kEditLineTool,      kEditPointTool, kEditControlPointTool, kCpSelect,
    kEditTextBlockTool, kEditNoteTool,  kEditImageTool,        kAngleCheck,
    kMergeOpen,         kMergePaste,    kMergeMerge,           kMergeCancel,
    kRoiClear,          kEditDone,
};

// Linear search over a fixed array; N is deduced from the array, so the tables need no separate
// length.
template <std::size_t N>
bool In(const int (&ids)[N], int id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The view is in the mode and the mode's own tool is current (not a
// stand-in parked for Shift or Ctrl).
bool Is(const CQznView& v, EditMode mode) {
  // A null tool makes this false, so callers may use v.Tool() unchecked after a true result.
  const CEditTool* t = v.Tool();
  return t && t->GetType() == ToolTypeOf(mode) && v.editMode == mode;
}

bool IsMergeTool(const CEditTool* t) { return t && t->GetType() == ToolType::kMergeImage; }

// False with no document as well as with an image that has no pixels.
bool HasImage(const CQznView& v) {
  const CQznDoc* d = v.Document();
  return d && d->m_image.HasPixels();
}
// Pixel editing and pasting work on 8-bit and 1-bit images: greyed for a
// 16-bit one, as the value commands are greyed by image kind.
bool HasEditableImage(const CQznView& v) { return HasImage(v) && !v.Document()->m_image.IsGrey16(); }

// The checked state a tool gives its own command.
bool ToolChecks(const CQznView& v, EditMode mode, int id) { return Is(v, mode) && v.Tool()->IsChecked(id); }
// The family's tool is current and leaves its command enabled (the line
// tool greys "设置图层" while layer "0" is the only layer).
bool ToolEnables(const CQznView& v, EditMode mode, int id) { return Is(v, mode) && v.Tool()->IsItemEnabled(id); }

// Maps an id to its family and asks that family's tool; an id in no table falls through to a
// default, disabled and unchecked state.
EditCommandState SubCommandState(const CQznView& v, int id) {
  const CQznDoc* d = v.Document();
  if (In(kLineSubCommands, id)) {
    // These three stay enabled while another tool stands in for the line
    // tool (a Shift or Ctrl park); they reach only the line tool.
    const bool anyTool = id == kLineSmooth || id == kLineSnapDistance || id == kLineCrossMarks;
    constexpr EditMode kLines = EditMode::kLineEdit;
    const bool enabled = anyTool ? v.editMode == kLines : ToolEnables(v, kLines, id);
    // The tracing switch shows its state whatever tool is current: the line
    // tool's own, else the one the next line tool starts with.
    if (id == kLineAutoTrace && !Is(v, kLines))
      return {enabled, d && d->m_lineTool.autoTrace != 0 && CLineEditTool::ImageSuitsTracing(*d)};
    return {enabled, ToolChecks(v, kLines, id)};
  }
  if (In(kPointSubCommands, id))
    return {ToolEnables(v, EditMode::kPointEdit, id), ToolChecks(v, EditMode::kPointEdit, id)};
  if (In(kCpSubCommands, id))
    return {ToolEnables(v, EditMode::kControlPoint, id), ToolChecks(v, EditMode::kControlPoint, id)};
  if (In(kNoteSubCommands, id))
    return {ToolEnables(v, EditMode::kAnnotation, id), ToolChecks(v, EditMode::kAnnotation, id)};
  if (In(kBlockSubCommands, id)) {
    // Most block commands need the text-block tool itself; delete-all and remove need only the
    // mode.
    bool enabled = Is(v, EditMode::kTextBlock);
    if (id == kBlockDeleteAll || id == kBlockRemove) enabled = v.editMode == EditMode::kTextBlock;
    // Is() is true whenever enabled is, so the tool dereferenced here is never null; restore also
    // needs something to undo.
    if (id == kBlockRestore) enabled = enabled && v.Tool()->CanUndo();
    return {enabled, ToolChecks(v, EditMode::kTextBlock, id)};
  }
  if (In(kPixelSubCommands, id)) {
    bool enabled = ToolEnables(v, EditMode::kImageEdit, id);
    // Mapping values also needs a grey, palette or classified image besides the tool enabling it.
    if (id == kImageMapValues)
      enabled = enabled && d && (d->IsGreyImage() || d->IsPaletteImage() || d->IsClassifiedImage());
    return {enabled, ToolChecks(v, EditMode::kImageEdit, id)};
  }
  // Region commands are enabled with any image that has pixels, even when the region tool is not
  // current, since running one switches into that mode.
  if (In(kRoiSubCommands, id)) return {HasImage(v), ToolChecks(v, EditMode::kRoi, id)};
  return {};
}

// A mode switch that leaves the mode again when it is on: the default mode.
void Toggle(CQznView& v, EditMode mode, bool on) { v.SetEditMode(on ? EditMode::kDefault : mode); }

// The merge tool's paste (replace) or merge (average) of its picture into
// the image, then the default mode and the whole new image.
void PasteFloatingImage(CQznView& v, int replace);

}  // namespace

const std::vector<int>& EditCommandIds() {
  // Built once on first use, families in a fixed order followed by the other commands; later calls
  // return the same vector.
  static const std::vector<int> ids = [] {
    std::vector<int> all;
    auto add = [&](const auto& list) { all.insert(all.end(), std::begin(list), std::end(list)); };
    add(kLineSubCommands);
    add(kPointSubCommands);
    add(kCpSubCommands);
    add(kNoteSubCommands);
    add(kBlockSubCommands);
    add(kPixelSubCommands);
    add(kRoiSubCommands);
    add(kOtherCommands);
    return all;
  }();
  return ids;
}

EditCommandState GetEditCommandState(const CQznView& v, int id) {
  const CQznDoc* d = v.Document();
  const CEditTool* t = v.Tool();
  switch (id) {
    // The tool switches are always enabled and checked by the view's mode alone, whatever tool is
    // current.
    case kEditLineTool: return {true, v.editMode == EditMode::kLineEdit};
    case kEditPointTool: return {true, v.editMode == EditMode::kPointEdit};
    case kEditControlPointTool:
    case kCpSelect: return {true, v.editMode == EditMode::kControlPoint};
    // The text-block tool needs a document with at least one line.
    case kEditTextBlockTool: return {d && !d->m_lines.IsEmpty(), v.editMode == EditMode::kTextBlock};
    case kEditNoteTool: return {true, v.editMode == EditMode::kAnnotation};
    case kEditImageTool: return {HasEditableImage(v), v.editMode == EditMode::kImageEdit};
    case kAngleCheck: return {true, v.editMode == EditMode::kAngle};
    // Merge commands are never shown checked; paste, merge and cancel need the merge tool itself
    // to be current.
    case kMergeOpen: return {HasEditableImage(v), false};
    case kMergePaste:
    case kMergeMerge:
    case kMergeCancel: return {IsMergeTool(t), false};
    case kRoiClear: return {d && !d->m_roi.IsEmpty(), false};
    case kEditDone: return {true, false};
    default: return SubCommandState(v, id);
  }
}

// A command gets a check mark when it is an edit command and not in kNoMark; any other id gets
// none.
bool EditCommandHasCheckMark(int id) {
  static constexpr int kNoMark[] = {
      kLineDeleteAll, kLineSnapDistance, kLineSetId,      kLineCrossMarks, kBlockDeleteAll,
      kBlockRestore,  kBlockRemove,      kImageMapValues, kMergeOpen,      kMergePaste,
      kMergeMerge,    kMergeCancel,      kRoiClear,       kEditDone,       kEditNoteTool,
  };
  const std::vector<int>& ids = EditCommandIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end() && !In(kNoMark, id);
}

bool RunEditCommand(CQznView& v, int id) {
  const std::vector<int>& ids = EditCommandIds();
  // Ids that are not edit commands and disabled ones return false; every accepted id returns true,
  // even when nothing changes.
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) return false;
  if (!GetEditCommandState(v, id).enabled) return false;
  CEditTool* t = v.Tool();
  switch (id) {
    case kEditLineTool: Toggle(v, EditMode::kLineEdit, v.editMode == EditMode::kLineEdit); return true;
    case kEditPointTool: Toggle(v, EditMode::kPointEdit, Is(v, EditMode::kPointEdit)); return true;
    case kEditControlPointTool: Toggle(v, EditMode::kControlPoint, v.editMode == EditMode::kControlPoint); return true;
    case kCpSelect: v.SetEditMode(EditMode::kControlPoint); return true;
    // With no tool in text-block mode the switch enters the mode again instead of leaving it.
    case kEditTextBlockTool: Toggle(v, EditMode::kTextBlock, t && v.editMode == EditMode::kTextBlock); return true;
    case kEditNoteTool: v.SetEditMode(EditMode::kAnnotation); return true;
    case kEditImageTool: Toggle(v, EditMode::kImageEdit, t && v.editMode == EditMode::kImageEdit); return true;
    case kAngleCheck: v.SetEditMode(EditMode::kAngle); return true;
    case kMergeOpen: {
      // SetEditMode returns the new tool; with no merge tool, or when its open command returns
      // false, the view goes back to the default mode.
      CEditTool* merge = v.SetEditMode(EditMode::kMergeImage);
      if (!IsMergeTool(merge) || !merge->OnCommand(kMergeOpen)) v.SetEditMode(EditMode::kDefault);
      return true;
    }
    // 1 asks for paste (replace), 0 for merge (average).
    case kMergePaste: PasteFloatingImage(v, 1); return true;
    case kMergeMerge: PasteFloatingImage(v, 0); return true;
    case kMergeCancel:
      v.SetEditMode(EditMode::kDefault);
      v.Refresh();
      return true;
    case kRoiClear:
      // Safe to dereference: the enabled check already required a document with a non-empty region
      // list.
      v.Document()->m_roi.DeleteAll();
      v.Refresh();
      return true;
    case kEditDone:
      // The tool handles done first; the view then returns to the default mode unless it is
      // already there with a tool.
      if (t) t->OnCommand(kEditDone);
      if (!v.Tool() || v.editMode != EditMode::kDefault) v.SetEditMode(EditMode::kDefault);
      return true;
    default: break;
  }
  if (In(kRoiSubCommands, id)) {
    // Switches into region mode when needed, and forwards the id only when the region tool really
    // became current.
    if (!Is(v, EditMode::kRoi)) t = v.SetEditMode(EditMode::kRoi);
    if (t && Is(v, EditMode::kRoi)) t->OnCommand(id);
    return true;
  }
  // The sub-commands of the current tool.
  if (In(kLineSubCommands, id) && !Is(v, EditMode::kLineEdit)) return true;
  // Every other family command goes to the current tool, which the enabled check tied to that
  // family.
  if (t) t->OnCommand(id);
  return true;
}

namespace {

void PasteFloatingImage(CQznView& v, int replace) {
  CEditTool* t = v.Tool();
  // Nothing happens unless the merge tool is current and its paste or merge succeeds; only then
  // does the view leave the mode and show the whole new image.
  if (!IsMergeTool(t)) return;
  if (!t->OnCommand(replace ? kMergePaste : kMergeMerge)) return;
  v.SetEditMode(EditMode::kDefault);
  v.UpdateOverview();
  v.OnViewFullView();
}

}  // namespace

void RegisterEditTools() {
  // Each mode gets a factory; a null result means the mode has no tool for that document.
  RegisterToolFactory(EditMode::kImageEdit, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    // Refuses an image without pixels or a 16-bit grey one, the same test HasEditableImage applies
    // to the command.
    if (!d || !d->m_image.HasPixels() || d->m_image.IsGrey16()) return nullptr;
    return std::make_unique<CImageEditTool>(h, d);
  });
  RegisterToolFactory(EditMode::kLineEdit, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    if (!d) return nullptr;
    return std::make_unique<CLineEditTool>(h, d);
  });
  RegisterToolFactory(EditMode::kControlPoint, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    if (!d) return nullptr;
    return std::make_unique<CControlPointTool>(h, d);
  });
  RegisterToolFactory(EditMode::kPointEdit, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    if (!d) return nullptr;
    return std::make_unique<CPointEditTool>(h, d);
  });
  RegisterToolFactory(EditMode::kTextBlock, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    if (!d) return nullptr;
    return std::make_unique<CTextBlockTool>(h, d);
  });
  RegisterToolFactory(EditMode::kAnnotation, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    if (!d) return nullptr;
    return std::make_unique<CAnnotationTool>(h, d);
  });
  RegisterToolFactory(EditMode::kRoi, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    if (!d) return nullptr;
    return std::make_unique<CRoiTool>(h, d);
  });
  RegisterToolFactory(EditMode::kMergeImage, [](IToolHost& h, CQznDoc* d) -> std::unique_ptr<CEditTool> {
    if (!d) return nullptr;
    return std::make_unique<CMergeImageTool>(h, d);
  });
  RegisterToolFactory(EditMode::kAngle, [](IToolHost& h, CQznDoc*) -> std::unique_ptr<CEditTool> {
    // The angle tool is the only one made without a document.
    return std::make_unique<CAngleTool>(h);
  });
}

}  // namespace qzn
