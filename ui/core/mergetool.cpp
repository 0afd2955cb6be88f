/*
 * Floats a picture file over the document image so it can be dragged into place and then pasted or
 * merged into it. AskAndOpen or OpenImage reads the file into m_image and sets m_rect at (20, 20)
 * in image coordinates with the picture's size. BuildPicture then renders a bitmap no larger than
 * the client area, and ShowPicture puts that bitmap and a frame into two feedback slots. Mouse
 * drags move m_rect, and Draw shows it again wherever a zoom or scroll has put it. The paste and
 * merge commands write m_image into the document at m_rect, and FinishAndDrop or the destructor
 * clears the slots.
 */
#include "ui/core/mergetool.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "model/helpers.h"
#include "platform/host.h"
#include "raster/imagefile.h"
#include "raster/imaging.h"
#include "raster/mosaic.h"
#include "resources/commands.h"
#include "resources/images.h"
#include "resources/messages_app.h"
#include "resources/messages_common.h"
#include "resources/toolcommands.h"
#include "ui/core/toolhelpers.h"

namespace qzn {

namespace {

// The tool uses two feedback slots, both past the first free tool slot. The picture and its frame
// are set and cleared together.
constexpr int kSlotPicture = kSlotToolFirstFree;
constexpr int kSlotFrame = kSlotToolFirstFree + 1;

// Nearest whole number, held in the int range.
int HeldRound(double v) {
  // NaN is the only value not equal to itself, so a NaN gives 0.
  if (!(v == v)) return 0;
  // Clamping to ±4e9 keeps the cast to a 64-bit integer in range before it is saturated to int, so
  // 3e9 gives the largest int.
  return SaturateInt32(static_cast<std::int64_t>(std::clamp(std::round(v), -4e9, 4e9)));
}

}  // namespace

CMergeImageTool::CMergeImageTool(IToolHost& h, CQznDoc* doc) : CEditTool(h, res::kCursorCross), m_doc(doc) {
  m_image.Init();
}

CMergeImageTool::~CMergeImageTool() {
  // The destructor ends any drag that is still going and takes both shapes off the view.
  if (m_drag.active) m_drag.End();
  host.Feedback().Clear(kSlotPicture);
  host.Feedback().Clear(kSlotFrame);
  host.RefreshFeedback();
}

bool CMergeImageTool::AskAndOpen() {
  FileDialogRequest request;
  request.kind = FileDialogKind::open;
  request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  request.filter = res::text::kImageFileFilter;
  FileDialogResult chosen;
  {
    CWaitCapture wait;
    chosen = Host().AskFiles(request);
  }
  if (!chosen.accepted || chosen.paths.empty()) return false;
  return OpenImage(chosen.paths.front());
}

bool CMergeImageTool::OpenImage(const std::string& path) {
  CRasterImage read;
  read.Init();
  {
    CWaitCapture wait;
    // The file is read into a separate image, so a failed read or an image with no pixels leaves
    // the current floating image as it was.
    if (!ReadImageFile(path, read) || !read.HasPixels()) return false;
  }
  m_image.Free();
  m_image.MoveFrom(read);
  // The rectangle starts 20 image pixels in from the top left and has the picture's full size, so
  // 640 × 480 gives {20, 20, 660, 500}. Saturation keeps huge sizes in the int range.
  m_rect =
      RECT{20, 20, SaturateInt32(std::int64_t{m_image.width} + 20), SaturateInt32(std::int64_t{m_image.height} + 20)};
  BuildPicture();
  ShowPicture();
  return true;
}

bool CMergeImageTool::BuildPicture() {
  m_picture.reset();
  if (!m_image.HasPixels()) return false;
  const CViewTransform& t = host.Transform();
  RECT client = t.ImageAreaToClient(m_rect);
  NormalizeRect(client);
  // The client size the whole floating image covers, cut to the client
  // area's own size: memory never grows with the zoom or the image.
  const std::int64_t cw = std::int64_t{client.right} - client.left, ch = std::int64_t{client.bottom} - client.top;
  const SIZE window = host.ClientSize();
  const std::int64_t maxW = std::max<std::int64_t>(4, window.cx), maxH = std::max<std::int64_t>(1, window.cy);
  // The width is clamped to at least 1 and to the client width, then rounded down to a multiple of
  // 4 and kept at 4 or more. A width of 1023 gives 1020, and a width of 2 gives 4.
  const int w = static_cast<int>(std::max<std::int64_t>(4, std::clamp<std::int64_t>(cw, 1, maxW) & ~std::int64_t{3}));
  const int h = static_cast<int>(std::clamp<std::int64_t>(ch, 1, maxH));
  if (w <= 0 || h <= 0) return false;
  const bool rgb = m_image.IsRGB();
  std::vector<BYTE> buffer;
  try {
    // The buffer is one display row for each of the h rows. If memory runs out, the user is told
    // and there is no picture, although the frame can still be shown.
    buffer.resize(static_cast<std::size_t>(DisplayRowBytes(w, rgb ? kDisplayRGB : 0) * h));
  } catch (const std::bad_alloc&) {
    host.MessageBox(res::text::kOutOfMemory, MB_OK | MB_ICONSTOP);
    return false;
  }
  CImageArea area;
  area.width = m_image.width;
  area.height = m_image.height;
  std::int32_t param = 0;
  BYTE map256[256];
  // A negative result means the image could not be rendered, and m_picture stays empty.
  if (GetDisplayBuffer(&m_image, &area, buffer.data(), w, h, nullptr, map256, &param,
                       kDisplayReset | (rgb ? kDisplayRGB : 0)) < 0)
    return false;
  ViewPalette palette{};
  CreateImagePalette(m_image, palette);
  auto bmp = std::make_shared<RgbBitmap>();
  if (!CreateBitmapFromDib(buffer.data(), w, h, rgb, palette, *bmp)) return false;
  m_picture = std::move(bmp);
  return true;
}

void CMergeImageTool::ShowPicture() {
  RECT client = host.Transform().ImageAreaToClient(m_rect);
  NormalizeRect(client);
  if (m_picture) host.Feedback().Set(kSlotPicture, FeedbackShape::Picture(client, m_picture));
  host.Feedback().Set(kSlotFrame, FeedbackShape::Frame(client));
  host.RefreshFeedback();
}

void CMergeImageTool::Draw(CCanvas&) {
  // After a zoom or a scroll the picture stands where its rectangle now
  // shows (the shapes change only when the place did).
  if (!m_image.HasPixels()) return;
  RECT client = host.Transform().ImageAreaToClient(m_rect);
  NormalizeRect(client);
  const auto& shapes = host.Feedback().Shapes();
  const auto it = shapes.find(kSlotFrame);
  // The shapes are set again only when the frame is missing or no longer matches the rectangle's
  // client position, which avoids a feedback refresh on every paint.
  if (it == shapes.end() || !(it->second.geometry == client)) ShowPicture();
}

void CMergeImageTool::OnLButtonDown(POINT p, unsigned) {
  if (!m_image.HasPixels()) return;
  m_drag.Begin(p.x, p.y, true, nullptr, &host);
  m_drag.ClipToClient();
  m_pressRect = m_rect;
  // The rectangle and the image point are saved at the press, so each move is measured from the
  // press. Rounding errors therefore never add up: a drag of 2.6 image pixels moves the rectangle
  // by 3.
  m_pressImage = ClientToImageF(host, p);
}

void CMergeImageTool::OnMouseMove(POINT p, unsigned) {
  if (!m_drag.active) return;
  m_drag.Move(p.x, p.y);
  // The whole drag since the press, rounded once.
  const CFPoint ip = ClientToImageF(host, p);
  RECT r = m_pressRect;
  OffsetRect(r, HeldRound(static_cast<double>(ip.x) - m_pressImage.x),
             HeldRound(static_cast<double>(ip.y) - m_pressImage.y));
  // The feedback is updated only when the rounded rectangle actually moves.
  if (!(r == m_rect)) {
    m_rect = r;
    ShowPicture();
  }
  m_drag.Commit();
}

void CMergeImageTool::OnLButtonUp(POINT, unsigned) {
  if (m_drag.active) m_drag.End();
}

// Losing the mouse capture ends the drag just as a release would.
void CMergeImageTool::OnCaptureLost() { OnLButtonUp(m_drag.current, 0); }

void CMergeImageTool::OnChar(unsigned ch, unsigned, unsigned) {
  // Backspace (8) and Escape (27) post cancel. Every other character posts paste.
  host.PostCommand(ch == 8 || ch == 27 ? cmd::kMergeCancel : cmd::kMergePaste);
}

bool CMergeImageTool::OnCommand(int id) {
  switch (id) {
    case cmd::kMergeOpen: return AskAndOpen();
    case cmd::kMergePaste:
    case cmd::kMergeMerge: {
      if (!m_image.HasPixels()) return false;
      int ok;
      {
        CWaitCapture wait;
        // The last argument is 1 for paste and 0 for merge. The document is marked as modified
        // only when the call succeeds.
        ok = PasteImageRegion(&m_doc->m_image, m_image, m_rect, id == cmd::kMergePaste ? 1 : 0);
      }
      if (!ok) return false;
      m_doc->SetImageModified(1);
      return true;
    }
    default: return false;
  }
}

// Unlike the destructor, this also frees the picture and the image, so a later paste or merge
// command finds no pixels and returns false.
void CMergeImageTool::FinishAndDrop() {
  if (m_drag.active) m_drag.End();
  host.Feedback().Clear(kSlotPicture);
  host.Feedback().Clear(kSlotFrame);
  host.RefreshFeedback();
  m_picture.reset();
  m_image.Free();
}

}  // namespace qzn
