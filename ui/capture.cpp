#include "ui/capture.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/dcps.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qzn {

namespace {

HDIB ImageToDib(const wxImage& image, int bitsPixel) {
  if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return nullptr;
  const CDeviceBitmap bitmap{image.GetWidth(), image.GetHeight(), 1, bitsPixel, image.GetData()};
  return BitmapToDibHandle(bitmap, nullptr);
}

// A channel of an X pixel scaled to 0..255 by its mask.
struct Channel {
  explicit Channel(unsigned long mask) : mask(mask) {
    while (mask && !((mask >> shift) & 1)) ++shift;
    top = mask >> shift;
  }
  unsigned char Of(unsigned long pixel) const {
    return top ? static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top) : 0;
  }
  unsigned long mask;
  int shift = 0;
  unsigned long top = 0;
};

// The pixels of a rectangle of the screen, cut to the screen (none when
// nothing is left), read from the X server itself. The toolkit's screen
// device context keeps the picture it read first and handed it out again for
// every later read, so a second 打印屏幕 printed what the screen showed at
// the first.
wxImage ReadScreen(const RECT& screenRect, int& depth) {
  auto* display = static_cast<Display*>(wxGetX11Display());
  if (!display) return wxImage();
  const int screen = DefaultScreen(display);
  RECT r;
  if (!IntersectRect(r, screenRect, RECT{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)}))
    return wxImage();
  depth = DefaultDepth(display, screen);
  XImage* x = XGetImage(display, DefaultRootWindow(display), r.left, r.top, static_cast<unsigned>(RectWidth(r)),
                        static_cast<unsigned>(RectHeight(r)), AllPlanes, ZPixmap);
  if (!x) return wxImage();
  wxImage image(RectWidth(r), RectHeight(r), false);
  if (image.IsOk()) {
    const Channel red(x->red_mask), green(x->green_mask), blue(x->blue_mask);
    unsigned char* out = image.GetData();
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int px = 0; px < image.GetWidth(); ++px, out += 3) {
        const unsigned long p = XGetPixel(x, px, y);
        out[0] = red.Of(p);
        out[1] = green.Of(p);
        out[2] = blue.Of(p);
      }
  }
  XDestroyImage(x);
  return image;
}

bool IsPrinter(const wxDC& dc) {
  return dc.IsKindOf(wxCLASSINFO(wxPrinterDC)) || dc.IsKindOf(wxCLASSINFO(wxPostScriptDC));
}

}  // namespace

HDIB CaptureWindowDib(wxWindow* window, int kind) {
  if (!window || (kind != kCaptureWholeWindow && kind != kCaptureClientArea)) return nullptr;
  auto* source = dynamic_cast<ICaptureSource*>(window);
  if (!source) return nullptr;
  return ImageToDib(source->RenderClientImage(), 24);
}

bool ScreenCanBeRead() {
  if (wxGetDisplayInfo().type != wxDisplayX11) return false;
  const char* session = std::getenv("XDG_SESSION_TYPE");
  if (session && std::string_view(session) == "wayland") return false;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(wayland && *wayland);
}

HDIB CaptureRectDib(const RECT& screenRect) {
  if (IsRectEmpty(screenRect) || !ScreenCanBeRead()) return nullptr;
  int depth = 24;
  return ImageToDib(ReadScreen(screenRect, depth), depth);
}

wxImage DibToImage(const CDib& dib, const RECT& source, int width, int height) {
  std::vector<BYTE> rgb;
  if (!DibStretchToRgb(dib, source, width, height, rgb)) return wxImage();
  wxImage image(width, height, false);
  if (!image.IsOk()) return wxImage();
  std::memcpy(image.GetData(), rgb.data(), rgb.size());
  return image;
}

int DrawDib(wxDC& dc, const RECT& destination, const CDib* dib, const RECT& source, const CLogPalette*) {
  if (!dib || IsRectEmpty(destination) || IsRectEmpty(source)) return 0;
  const int dw = RectWidth(destination), dh = RectHeight(destination);
  const int sw = RectWidth(source), sh = RectHeight(source);
  if (!IsPrinter(dc)) {
    const wxImage image = DibToImage(*dib, source, dw, dh);
    if (!image.IsOk()) return 0;
    dc.DrawBitmap(wxBitmap(image), destination.left, destination.top);
    return 1;
  }
  // A printer page holds many times the pixels of the picture: the picture
  // goes at its own size, scaled by the printer's transform onto the
  // destination's device pixels.
  const wxImage image = DibToImage(*dib, source, sw, sh);
  if (!image.IsOk()) return 0;
  const wxCoord x0 = dc.LogicalToDeviceX(destination.left), y0 = dc.LogicalToDeviceY(destination.top);
  const wxCoord x1 = dc.LogicalToDeviceX(destination.right), y1 = dc.LogicalToDeviceY(destination.bottom);
  double userX = 1, userY = 1, logicalX = 1, logicalY = 1;
  dc.GetUserScale(&userX, &userY);
  dc.GetLogicalScale(&logicalX, &logicalY);
  const wxPoint logicalOrigin = dc.GetLogicalOrigin(), deviceOrigin = dc.GetDeviceOrigin();
  dc.SetLogicalOrigin(0, 0);
  dc.SetDeviceOrigin(x0, y0);
  dc.SetUserScale(double(x1 - x0) / sw / logicalX, double(y1 - y0) / sh / logicalY);
  dc.DrawBitmap(wxBitmap(image), 0, 0);
  dc.SetUserScale(userX, userY);
  dc.SetLogicalOrigin(logicalOrigin.x, logicalOrigin.y);
  dc.SetDeviceOrigin(deviceOrigin.x, deviceOrigin.y);
  return 1;
}

}  // namespace qzn
