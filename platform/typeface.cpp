#include "platform/typeface.h"

#include "platform/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <type_traits>
#include <unordered_map>

namespace qzn {

namespace {

// Coordinates beyond this many pixels are no picture's: FreeType's
// rasteriser counts in 26.6 fixed point.
constexpr double kFarthest = 1 << 22;

// One glyph as the font gives it, in font units, and where it came from.
struct Glyph {
  int face = 0;
  double advance = 0.0;  // capital heights
  double scale = 0.0;    // capital heights a font unit of its face
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> contours;
  int flags = 0;

  FT_Outline View() {
    FT_Outline o{};
    o.n_points = static_cast<decltype(o.n_points)>(points.size());
    o.n_contours = static_cast<decltype(o.n_contours)>(contours.size());
    o.points = points.data();
    o.tags = reinterpret_cast<decltype(o.tags)>(tags.data());
    o.contours = contours.data();
    o.flags = flags;
    return o;
  }
};

// The affine map from a glyph's font units, at a pen position along the
// text in capital heights, into the output: along the box's baseline by the
// part of the whole advance, up by capital heights.
struct Placement {
  const CTextBox& box;
  double perAdvance;  // the box's along vector a capital height of advance
  double pen = 0.0;
  double scale = 0.0;
  void Map(double fx, double fy, double& X, double& Y) const {
    const double u = (pen + fx * scale) * perAdvance, v = fy * scale;
    X = box.x + u * box.ax + v * box.ux;
    Y = box.y + u * box.ay + v * box.uy;
  }
};

// The glyph's box once mapped (left, top, right, bottom), when it comes
// near the clip rectangle (and anywhere near a picture at all).
bool GlyphInView(const Glyph& g, const Placement& at, const double* clip, double (&box)[4]) {
  if (g.points.empty()) return false;
  double& l = box[0];
  double& t = box[1];
  double& r = box[2];
  double& b = box[3];
  for (std::size_t i = 0; i < g.points.size(); ++i) {
    double X = 0, Y = 0;
    at.Map(static_cast<double>(g.points[i].x), static_cast<double>(g.points[i].y), X, Y);
    if (i == 0) {
      l = r = X;
      t = b = Y;
    } else {
      l = std::min(l, X), r = std::max(r, X), t = std::min(t, Y), b = std::max(b, Y);
    }
  }
  if (!(l > -kFarthest && r < kFarthest && t > -kFarthest && b < kFarthest)) return false;
  return !clip || (r >= clip[0] && l <= clip[2] && b >= clip[1] && t <= clip[3]);
}

}  // namespace

bool IsFiniteBox(const CTextBox& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.ax) && std::isfinite(b.ay) &&
         std::isfinite(b.ux) && std::isfinite(b.uy);
}

bool LettersBelowAPixel(const CTextBox& box, const std::string& utf8) {
  if (!(std::hypot(box.ux, box.uy) >= 1.0)) return true;
  std::size_t letters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++letters) NextCodePoint(utf8, i);
  return !(std::hypot(box.ax, box.ay) >= static_cast<double>(letters));
}

double EstimatedTextAdvance(const std::string& utf8) {
  double ems = 0.0;
  for (std::size_t i = 0; i < utf8.size();) ems += IsWide(NextCodePoint(utf8, i)) ? 1.0 : 0.6;
  return ems;
}

namespace {

// The file of the face fontconfig matches with the pattern; with `family`,
// only a face of that very family (not one fontconfig puts in its place).
bool MatchFace(FcConfig* config, const char* pattern, const char* family, TypefaceFile& file) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!p) return false;
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  bool found = false;
  if (FcPattern* match = FcFontMatch(config, p, &result)) {
    FcChar8* path = nullptr;
    FcChar8* matched = nullptr;
    int index = 0;
    const bool same = !family || (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched &&
                                  FcStrCmpIgnoreCase(matched, reinterpret_cast<const FcChar8*>(family)) == 0);
    if (same && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      file = TypefaceFile{reinterpret_cast<const char*>(path), index};
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(p);
  return found;
}

}  // namespace

std::vector<TypefaceFile> FindTypefaceFiles() {
  std::vector<TypefaceFile> files;
  auto add = [&](const TypefaceFile& f) {
    for (const TypefaceFile& g : files)
      if (g.path == f.path && g.index == f.index) return;
    files.push_back(f);
  };
  // The faces the setup installs, by name: fontconfig's choice for
  // "sans-serif" follows the user's locale (under zh_CN it is the Chinese
  // face, whose Latin letters run narrower), and a note's box must not
  // change its length with the locale. The desktop's own choice only where
  // none of them is installed.
  const struct {
    std::vector<const char*> families;
    const char* otherwise;
  } wanted[] = {{{"DejaVu Sans"}, "sans-serif:lang=en"},
                {{"Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "AR PL UMing CN", "Droid Sans Fallback"},
                 "sans-serif:lang=zh-cn"}};
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    for (const auto& w : wanted) {
      TypefaceFile file;
      bool found = false;
      for (const char* family : w.families)
        if ((found = MatchFace(config, family, family, file))) break;
      if (found || MatchFace(config, w.otherwise, nullptr, file)) add(file);
    }
    FcConfigDestroy(config);
  }
  if (!files.empty()) return files;
  // Without fontconfig: Debian's fonts-dejavu-core and fonts-noto-cjk, and
  // the Chinese fonts older systems carry.
  const TypefaceFile known[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
                                {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
                                {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
                                {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0},
                                {"/usr/share/fonts/truetype/arphic/uming.ttc", 0},
                                {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0}};
  std::error_code ec;
  for (const TypefaceFile& f : known)
    if (std::filesystem::is_regular_file(f.path, ec)) add(f);
  return files;
}

struct CTypeface::Impl {
  std::mutex lock;
  bool loaded = false;
  FT_Library library = nullptr;
  std::vector<FT_Face> faces;
  // Capital heights a font unit, face by face: every face is set at the
  // size of the first, whose "H" is one capital high.
  std::vector<double> scales;
  TypefaceMetrics metrics;
  std::unordered_map<std::uint32_t, Glyph> glyphs;

  ~Impl() { Close(); }

  void Close() {
    for (FT_Face f : faces) FT_Done_Face(f);
    faces.clear();
    scales.clear();
    glyphs.clear();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
    metrics = TypefaceMetrics{};
  }

  // The top of a letter of the face in font units; 0 when it has none.
  static double LetterTop(FT_Face face, std::uint32_t letter) {
    const FT_UInt index = FT_Get_Char_Index(face, letter);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return 0.0;
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return static_cast<double>(box.yMax);
  }

  void Open(const std::vector<TypefaceFile>& files) {
    Close();
    loaded = true;
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    for (const TypefaceFile& f : files) {
      FT_Face face = nullptr;
      if (FT_New_Face(library, f.path.c_str(), f.index, &face) != 0) continue;
      if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        continue;
      }
      FT_Select_Charmap(face, FT_ENCODING_UNICODE);
      faces.push_back(face);
    }
    if (faces.empty()) return;
    FT_Face first = faces[0];
    double cap = LetterTop(first, 'H');
    if (!(cap > 0.0)) {
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(first, FT_SFNT_OS2));
      cap = os2 && os2->version >= 2 && os2->sCapHeight > 0 ? os2->sCapHeight : 0.7 * first->units_per_EM;
    }
    for (FT_Face f : faces)
      scales.push_back(static_cast<double>(first->units_per_EM) / f->units_per_EM / cap);
    metrics.ascent = first->ascender * scales[0];
    metrics.descent = -first->descender * scales[0];
    const double x = LetterTop(first, 'x');
    if (x > 0.0) metrics.xHeight = x * scales[0];
  }

  // The glyph of a character from the first face that has it (the first
  // face's replacement glyph when none has).
  Glyph& GlyphOf(std::uint32_t c) {
    if (auto it = glyphs.find(c); it != glyphs.end()) return it->second;
    if (glyphs.size() > 50000) glyphs.clear();
    Glyph g;
    FT_UInt index = 0;
    for (std::size_t i = 0; i < faces.size() && index == 0; ++i) {
      index = FT_Get_Char_Index(faces[i], c);
      if (index != 0) g.face = static_cast<int>(i);
    }
    FT_Face face = faces[static_cast<std::size_t>(g.face)];
    g.scale = scales[static_cast<std::size_t>(g.face)];
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      g.advance = face->glyph->advance.x * g.scale;
      if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Outline& o = face->glyph->outline;
        g.points.assign(o.points, o.points + o.n_points);
        g.tags.assign(reinterpret_cast<const char*>(o.tags), reinterpret_cast<const char*>(o.tags) + o.n_points);
        g.contours.assign(o.contours, o.contours + o.n_contours);
        g.flags = o.flags;
      }
    }
    return glyphs.emplace(c, std::move(g)).first->second;
  }

  double Advance(const std::string& utf8) {
    double run = 0.0;
    for (std::size_t i = 0; i < utf8.size();) run += GlyphOf(NextCodePoint(utf8, i)).advance;
    return run;
  }

  // Calls each(glyph, placement) for every glyph of the text in the box.
  template <class Each>
  bool ForEachGlyph(const std::string& utf8, const CTextBox& box, Each&& each) {
    if (faces.empty()) return false;
    const double run = Advance(utf8);
    if (!(run > 0.0)) return true;
    Placement at{box, 1.0 / run};
    for (std::size_t i = 0; i < utf8.size();) {
      Glyph& g = GlyphOf(NextCodePoint(utf8, i));
      at.scale = g.scale;
      each(g, at);
      at.pen += g.advance;
    }
    return true;
  }
};

CTypeface& CTypeface::Shared() {
  static CTypeface shared;
  return shared;
}

CTypeface::CTypeface() : m_impl(std::make_unique<Impl>()) {}
CTypeface::~CTypeface() = default;

void CTypeface::Load() {
  if (!m_impl->loaded) m_impl->Open(FindTypefaceFiles());
}

void CTypeface::Reset(const std::vector<TypefaceFile>& files) {
  std::lock_guard<std::mutex> hold(m_impl->lock);
  m_impl->Open(files);
}

bool CTypeface::HasFaces() {
  std::lock_guard<std::mutex> hold(m_impl->lock);
  Load();
  return !m_impl->faces.empty();
}

double CTypeface::Advance(const std::string& utf8) {
  std::lock_guard<std::mutex> hold(m_impl->lock);
  Load();
  return m_impl->faces.empty() ? EstimatedTextAdvance(utf8) : m_impl->Advance(utf8);
}

TypefaceMetrics CTypeface::Metrics() {
  std::lock_guard<std::mutex> hold(m_impl->lock);
  Load();
  return m_impl->metrics;
}

namespace {

struct PathWalk {
  IGlyphPath* path;
  const Placement* at;
  bool open = false;
  void Map(const FT_Vector* v, double& X, double& Y) const {
    at->Map(static_cast<double>(v->x), static_cast<double>(v->y), X, Y);
  }
  static PathWalk& Of(void* user) { return *static_cast<PathWalk*>(user); }
  static int Move(const FT_Vector* to, void* user) {
    PathWalk& w = Of(user);
    if (w.open) w.path->ClosePath();
    double x = 0, y = 0;
    w.Map(to, x, y);
    w.path->MoveTo(x, y);
    w.open = true;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    double x = 0, y = 0;
    Of(user).Map(to, x, y);
    Of(user).path->LineTo(x, y);
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    double cx = 0, cy = 0, x = 0, y = 0;
    Of(user).Map(c, cx, cy);
    Of(user).Map(to, x, y);
    Of(user).path->QuadTo(cx, cy, x, y);
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    double ax = 0, ay = 0, bx = 0, by = 0, x = 0, y = 0;
    Of(user).Map(c1, ax, ay);
    Of(user).Map(c2, bx, by);
    Of(user).Map(to, x, y);
    Of(user).path->CubicTo(ax, ay, bx, by, x, y);
    return 0;
  }
};

struct SpanRelay {
  CTypeface::SpanFunction span;
  void* context;
  static void Spans(int y, int count, const FT_Span* spans, void* user) {
    const SpanRelay& r = *static_cast<const SpanRelay*>(user);
    for (int i = 0; i < count; ++i) r.span(r.context, y, spans[i].x, spans[i].len, spans[i].coverage);
  }
};

}  // namespace

bool CTypeface::Outline(const std::string& utf8, const CTextBox& box, IGlyphPath& path, const double* clip) {
  std::lock_guard<std::mutex> hold(m_impl->lock);
  Load();
  return m_impl->ForEachGlyph(utf8, box, [&](Glyph& g, const Placement& at) {
    double extent[4];
    if (!GlyphInView(g, at, clip, extent)) return;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &PathWalk::Move;
    funcs.line_to = &PathWalk::Line;
    funcs.conic_to = &PathWalk::Conic;
    funcs.cubic_to = &PathWalk::Cubic;
    PathWalk walk{&path, &at};
    FT_Outline o = g.View();
    FT_Outline_Decompose(&o, &funcs, &walk);
    if (walk.open) path.ClosePath();
  });
}

bool CTypeface::Render(const std::string& utf8, const CTextBox& box, int width, int height, SpanFunction span,
                       void* context) {
  std::lock_guard<std::mutex> hold(m_impl->lock);
  Load();
  if (width <= 0 || height <= 0) return !m_impl->faces.empty();
  const double clip[4] = {0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
  std::vector<FT_Vector> placed;
  SpanRelay relay{span, context};
  return m_impl->ForEachGlyph(utf8, box, [&](Glyph& g, const Placement& at) {
    double extent[4];
    if (!GlyphInView(g, at, clip, extent)) return;
    // The glyph mapped into the picture's pixels in 26.6 fixed point; the
    // non-zero rule fills it whichever way the map turns its contours.
    placed.resize(g.points.size());
    for (std::size_t i = 0; i < g.points.size(); ++i) {
      double X = 0, Y = 0;
      at.Map(static_cast<double>(g.points[i].x), static_cast<double>(g.points[i].y), X, Y);
      placed[i].x = static_cast<FT_Pos>(std::lround(X * 64.0));
      placed[i].y = static_cast<FT_Pos>(std::lround(Y * 64.0));
    }
    FT_Outline o = g.View();
    o.points = placed.data();
    FT_Raster_Params params{};
    params.source = &o;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &SpanRelay::Spans;
    params.user = &relay;
    // Only the glyph's own pixels: the rasteriser sweeps its whole clip
    // box, band by band.
    params.clip_box = FT_BBox{std::max<FT_Pos>(0, static_cast<FT_Pos>(std::floor(extent[0]))),
                              std::max<FT_Pos>(0, static_cast<FT_Pos>(std::floor(extent[1]))),
                              std::min<FT_Pos>(width, static_cast<FT_Pos>(std::ceil(extent[2])) + 1),
                              std::min<FT_Pos>(height, static_cast<FT_Pos>(std::ceil(extent[3])) + 1)};
    FT_Outline_Render(m_impl->library, &o, &params);
  });
}

}  // namespace qzn
