#include "formats/dxfreader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "model/dxftext.h"
#include "platform/archive.h"
#include "platform/textfile.h"

namespace qzn {

COLORREF DxfColorNumberToRgb(int number) {
  switch (number < 0 ? -number : number) {
    case 1: return RGB(255, 0, 0);
    case 2: return RGB(255, 255, 0);
    case 3: return RGB(0, 255, 0);
    case 4:
    case 5: return RGB(0, 0, 255);
    case 6: return RGB(255, 0, 255);
    case 7: return RGB(255, 255, 255);
    case 8: return RGB(127, 127, 127);
    case 9: return RGB(191, 191, 191);
    default: return RGB(0, 0, 0);
  }
}

namespace {

// The entities the reader knows by name; only some of them make elements.
enum Entity : int {
  kNone = -1,
  kLine = 0,
  kPolyline,
  kVertex,
  kText,
  kObject,
  kPoint,
  kCircle,
  kArc,
  kTrace,
  kSolid,
  kShape,
  kBlock,
  kEndBlk,
  kInsert,
  kAttDef,
  kAttrib,
  kSeqEnd,
  k3dLine,
  k3dFace,
  kDimension,
  kLwPolyline,
  kOther  // a name outside the table
};

const char* const kEntityNames[] = {"LINE",   "POLYLINE", "VERTEX", "TEXT",   "OBEJECT", "POINT",     "CIRCLE",
                                    "ARC",    "TRACE",    "SOLID",  "SHAPE",  "BLOCK",   "ENDBLK",    "INSERT",
                                    "ATTDEF", "ATTRIB",   "SEQEND", "3DLINE", "3DFACE",  "DIMENSION", "LWPOLYLINE"};

bool SameName(std::string_view a, const char* b) { return SameWordIgnoringCase(a, b); }

// The pixels high a TEXT without a height (or one no conversion can size)
// is made, as a label whose size no file gives has always been.
constexpr double kUnsizedTextHeight = 20.0;

Entity EntityOf(std::string_view name) {
  for (int i = 0; i <= kLwPolyline; ++i)
    if (SameName(name, kEntityNames[i])) return static_cast<Entity>(i);
  return kOther;
}

enum class Group { read, end, damaged };
enum class Section { found, eofGroup, endOfFile, damaged };

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 4 hex digits at s[at], or -1.
int Hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int d = HexDigit(s[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Where a 2D entity's points lie: in its object coordinate system, the plane
// through the world's origin whose normal is the entity's extrusion
// direction (groups 210, 220, 230; (0, 0, 1) when missing), its axes chosen
// by the DXF reference's arbitrary-axis algorithm. CAD programs write
// mirrored 2D entities with the normal (0, 0, -1). A point (x, y) at the
// entity's elevation z lies at x Ax + y Ay + z N in the world.
class CObjectCoordinates {
 public:
  // False for a direction without length (a damaged entity).
  bool Set(const double (&normal)[3]) {
    m_world = normal[0] == 0.0 && normal[1] == 0.0 && normal[2] > 0.0;
    if (m_world) return true;  // nearly every entity
    const double length = std::hypot(normal[0], normal[1], normal[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    for (int i = 0; i < 3; ++i) m_n[i] = normal[i] / length;
    // Near the world's z axis the x axis is world y x N, elsewhere world
    // z x N.
    const double kNear = 1.0 / 64.0;
    if (std::fabs(m_n[0]) < kNear && std::fabs(m_n[1]) < kNear)
      Unit(m_ax, m_n[2], 0.0, -m_n[0]);
    else
      Unit(m_ax, -m_n[1], m_n[0], 0.0);
    Unit(m_ay, m_n[1] * m_ax[2] - m_n[2] * m_ax[1], m_n[2] * m_ax[0] - m_n[0] * m_ax[2],
         m_n[0] * m_ax[1] - m_n[1] * m_ax[0]);
    return true;
  }

  // The world point of the point (x, y) of the plane at its height z.
  void ToWorld(double x, double y, double z, double& X, double& Y, double& Z) const {
    if (m_world) {
      X = x, Y = y, Z = z;
      return;
    }
    X = x * m_ax[0] + y * m_ay[0] + z * m_n[0];
    Y = x * m_ax[1] + y * m_ay[1] + z * m_n[1];
    Z = x * m_ax[2] + y * m_ay[2] + z * m_n[2];
  }

 private:
  static void Unit(double (&v)[3], double x, double y, double z) {
    const double length = std::hypot(x, y, z);
    v[0] = x / length, v[1] = y / length, v[2] = z / length;
  }

  bool m_world = true;
  double m_n[3] = {0.0, 0.0, 1.0};
  double m_ax[3] = {1.0, 0.0, 0.0};
  double m_ay[3] = {0.0, 1.0, 0.0};
};

// An arc of an entity's plane: its start, the turn to its end (radians,
// counter-clockwise positive), and the point a turn of phi from the start,
// which lies at scale x sin(phi / 2) from the start in the direction
// heading + phi / 2. Measured from the start, the points of a bulge so
// slight that its radius and centre overflow a double still come out.
struct PlaneArc {
  double sx = 0.0, sy = 0.0, sweep = 0.0, scale = 0.0, heading = 0.0;

  // From the angle `start` of a circle (a negative radius puts the start on
  // the other side of the centre, as CAD programs, ezdxf and OGR take it).
  static PlaneArc AroundCentre(double cx, double cy, double radius, double start, double sweep) {
    return {cx + radius * std::cos(start), cy + radius * std::sin(start), sweep, 2.0 * radius,
            start + std::numbers::pi / 2.0};
  }
  // From (x0, y0) to (x1, y1), two different points, bulging by `bulge`:
  // the tangent of a quarter of the turn, positive counter-clockwise.
  static PlaneArc Bulge(double x0, double y0, double x1, double y1, double bulge) {
    const double sweep = 4.0 * std::atan(bulge);
    return {x0, y0, sweep, std::hypot(x1 - x0, y1 - y0) / std::sin(sweep / 2.0),
            std::atan2(y1 - y0, x1 - x0) - sweep / 2.0};
  }
  double Radius() const { return std::fabs(scale) / 2.0; }
  void At(double phi, double& x, double& y) const {
    const double away = scale * std::sin(phi / 2.0), towards = heading + phi / 2.0;
    x = sx + away * std::cos(towards);
    y = sy + away * std::sin(towards);
  }
};

// How finely circles, arcs and bulges become lines: no point of the curve
// more than half a pixel from its chords in the image, the curve measured
// after the import's conversion (a sheet in metres read at 2 m a pixel
// needs half the chords' turn of one read in pixels, as its radius in
// pixels is half). A turn has at least 4 chords and at most 1024, which
// keeps a circle within half a pixel up to a radius of 100000 pixels and a
// damaged radius from making millions of points.
constexpr double kChordSagitta = 0.5;
constexpr double kMostChordsATurn = 1024.0;
constexpr double kLongestChordTurn = std::numbers::pi / 2.0;

// The chords of an arc. `image` takes a point of the arc's plane into the
// image (false when it cannot). The arc's radius in pixels is its radius
// as far as the conversion stretches any direction at its start, exact
// where the conversion is affine (`affine`); a conversion that bends (a
// bilinear fit with its xy term, a triangulation) is checked chord by
// chord, and the chords doubled until the arc's point halfway along each
// lies close enough.
template <class Image>
std::int64_t ChordCount(const PlaneArc& arc, const Image& image, bool affine) {
  const double turn = std::fabs(arc.sweep);
  const double most = std::max(1.0, std::ceil(kMostChordsATurn * turn / (2.0 * std::numbers::pi)));
  const double r = arc.Radius();
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  if (!image(arc.sx, arc.sy, x0, y0) || !image(arc.sx + r, arc.sy, x1, y1) || !image(arc.sx, arc.sy + r, x2, y2))
    return static_cast<std::int64_t>(most);
  // The larger singular value of the conversion's 2 x 2 matrix (times r).
  const double a = x1 - x0, b = x2 - x0, c = y1 - y0, d = y2 - y0;
  const double pixels = (std::hypot(a + d, c - b) + std::hypot(a - d, c + b)) / 2.0;
  double n = most;
  if (std::isfinite(pixels)) {
    double step = kLongestChordTurn;
    if (pixels > kChordSagitta) {
      const double halfChord = std::sqrt(2.0 * pixels * kChordSagitta - kChordSagitta * kChordSagitta);
      step = std::min(step, 2.0 * std::asin(std::min(1.0, halfChord / pixels)));
    }
    n = std::clamp(std::ceil(turn / step), 1.0, most);
  }
  if (affine) return static_cast<std::int64_t>(n);
  for (; n < most; n = std::min(most, 2.0 * n)) {
    bool close = true;
    double ax = x0, ay = y0;
    for (double k = 0.0; k < n && close; ++k) {
      double x = 0.0, y = 0.0, bx = 0.0, by = 0.0, mx = 0.0, my = 0.0;
      arc.At(arc.sweep * (k + 1.0) / n, x, y);
      if (!image(x, y, bx, by)) return static_cast<std::int64_t>(most);
      arc.At(arc.sweep * (k + 0.5) / n, x, y);
      if (!image(x, y, mx, my)) return static_cast<std::int64_t>(most);
      const double chord = std::hypot(bx - ax, by - ay);
      const double off = chord > 0.0 ? std::fabs((bx - ax) * (my - ay) - (by - ay) * (mx - ax)) / chord
                                     : std::hypot(mx - ax, my - ay);
      close = off <= kChordSagitta;
      ax = bx, ay = by;
    }
    if (close) break;
  }
  return static_cast<std::int64_t>(n);
}

// How the names and texts of a DXF file are stored. Files of version 2007
// (AC1021) and later are UTF-8 whatever code page they name; older ones are
// in the code page of $DWGCODEPAGE ("ANSI_1252"), code page 936 when it is
// missing or unknown (as this system writes them). Characters outside that
// code page are written as escapes: "\U+XXXX" (a UTF-16 unit in hex) and,
// in older files, "\M+nXXXX" (the two bytes of a character of the
// double-byte code page n: 1 Japanese 932, 2 Big5 950, 3 Korean 949, 4 Johab
// 1361, 5 Chinese 936).
class CDxfTexts {
 public:
  void Declare(std::string_view version, std::string_view codePage) {
    long long number = 0;
    m_utf8 = version.size() > 2 && SameWordIgnoringCase(version.substr(0, 2), "AC") &&
             ParseInt(version.substr(2), number) && number >= 1021;
    if (m_utf8)
      m_decoder = std::make_unique<CTextDecoder>("UTF-8");
    else if (const std::string charset = DxfCodePageCharset(codePage); !charset.empty())
      m_decoder = std::make_unique<CTextDecoder>(charset);
  }

  // A name or text in UTF-8. A TEXT's string (textCodes) also has its
  // carets and its CAD control codes ("%%d"...) read; the escapes are read
  // after them, so an escaped percent sign starts no code. The carets are
  // read in UTF-8, where no byte of a Chinese character is a caret.
  std::string ToUtf8(std::string_view stored, bool textCodes = false) {
    bool ok = true;
    std::string utf8 = m_decoder->ToUtf8(stored, &ok);
    // Some programs write the new version number with the texts still in
    // code page 936; UTF-8 rejects those bytes, code page 936 takes them.
    if (!ok && m_utf8) utf8 = GbkToUtf8(stored);
    if (textCodes) utf8 = DecodeDxfTextCodes(DecodeDxfCarets(utf8));
    return utf8.find('\\') == std::string::npos ? utf8 : Unescape(utf8);
  }

 private:
  // The character of a "\U+" escape at s[at]: 4 hex digits, a UTF-16
  // surrogate pair of two escapes, or (as ezdxf writes characters beyond
  // 0xFFFF) 8 hex digits. 0 when there is none.
  static std::uint32_t UnicodeEscape(std::string_view s, std::size_t at, std::size_t& length) {
    const int unit = Hex4(s, at + 3);
    if (unit < 0) return 0;
    length = 7;
    if (unit >= 0x1 && unit <= 0x10) {
      const int low = Hex4(s, at + 7);
      if (low < 0) return 0;  // a control character is no name's
      length = 11;
      return static_cast<std::uint32_t>(unit) << 16 | static_cast<std::uint32_t>(low);
    }
    if (unit >= 0xDC00 && unit < 0xE000) return 0;
    if (unit >= 0xD800 && unit < 0xDC00) {
      const int low = s.substr(at + 7, 3) == "\\U+" ? Hex4(s, at + 10) : -1;
      if (low < 0xDC00 || low >= 0xE000) return 0;
      length = 14;
      return 0x10000 + (static_cast<std::uint32_t>(unit - 0xD800) << 10) + static_cast<std::uint32_t>(low - 0xDC00);
    }
    return static_cast<std::uint32_t>(unit);
  }

  // The two bytes of a "\M+n" escape at s[at] in UTF-8; empty when there
  // is none.
  std::string DoubleByteEscape(std::string_view s, std::size_t at) {
    static const char* const kPages[] = {"CP932", "CP950", "CP949", "JOHAB", "GBK"};
    if (at + 8 > s.size() || s[at + 3] < '1' || s[at + 3] > '5') return std::string();
    const int n = s[at + 3] - '1', bytes = Hex4(s, at + 4);
    if (bytes < 0x8000) return std::string();
    if (!m_doubleByte[n]) m_doubleByte[n] = std::make_unique<CTextDecoder>(kPages[n]);
    const char pair[2] = {static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
    bool ok = true;
    std::string c = m_doubleByte[n]->ToUtf8(std::string_view(pair, 2), &ok);
    return ok ? c : std::string();
  }

  std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] == '\\' && i + 3 < s.size() && s[i + 2] == '+') {
        std::size_t length = 0;
        if (s[i + 1] == 'U') {
          if (const std::uint32_t c = UnicodeEscape(s, i, length); c > 0 && c <= 0x10FFFF) {
            AppendUtf8(out, c);
            i += length;
            continue;
          }
        } else if (s[i + 1] == 'M') {
          if (const std::string c = DoubleByteEscape(s, i); !c.empty()) {
            out += c;
            i += 8;
            continue;
          }
        }
      }
      out += s[i++];
    }
    return out;
  }

  bool m_utf8 = false;
  std::unique_ptr<CTextDecoder> m_decoder = std::make_unique<CTextDecoder>();  // code page 936 until declared
  std::unique_ptr<CTextDecoder> m_doubleByte[5];
};

}  // namespace

std::string DxfCodePageCharset(std::string_view codePage) {
  long long number = 0;
  if (codePage.size() > 5 && SameWordIgnoringCase(codePage.substr(0, 5), "ANSI_") &&
      ParseInt(codePage.substr(5), number) && number > 0 && number < 100000)
    return number == 1361 ? "JOHAB" : "CP" + std::to_string(number);
  return std::string();
}

struct CDxfReader::Impl {
  CDxfReader& r;
  CLineReader in;
  int code = 0;
  std::string_view value;
  CDxfTexts texts;

  // The entity being collected.
  Entity entity = kNone;
  bool inVertex = false;
  std::vector<double> xs, ys, zs;  // codes 10-18, 20-28, 30-38 (of the vertices for a POLYLINE)
  std::vector<double> hx, hy, hz;  // a POLYLINE's own point
  std::vector<double> bulges;      // code 42 of each vertex (LWPOLYLINE, a POLYLINE's VERTEX entities)
  double f40 = 0.0, f50 = 0.0, f51 = 0.0;
  double extrusion[3] = {0.0, 0.0, 1.0};  // codes 210, 220, 230
  double insert[3] = {0.0, 0.0, 0.0};     // a TEXT's codes 10, 20, 30 (11, 21, 31 are its alignment point)
  int inserted = 0;                       // which of them came, a bit each
  long long justifyH = 0, justifyV = 0;   // a TEXT's codes 72 and 73
  long long generation = 0;               // a TEXT's code 71: 2 backward, 4 upside down
  long long flags = 0;
  std::string text;         // code 1, as stored
  std::string layer = "0";  // code 8, as stored
  bool curved = false;      // the line being built runs along a curve

  // The layer last looked up, by its stored name.
  std::string cachedName;
  int cachedLayer = 0;
  bool cachedValid = false;

  explicit Impl(CDxfReader& reader) : r(reader) {}

  Group Next() {
    std::string_view line;
    if (!in.Next(line)) return in.Error() ? Group::damaged : Group::end;
    long long c = 0;
    if (!ParseInt(line, c) || c < INT_MIN || c > INT_MAX) return Group::damaged;
    if (!in.Next(line)) return Group::damaged;  // a code without its value
    code = static_cast<int>(c);
    // A text (group 1, and 3 for the rest of a long one) is kept as stored,
    // blanks at either end included, as CAD programs, ezdxf and OGR keep
    // it; numbers and names lose theirs.
    value = code == 1 || code == 3 ? line : TrimBlanks(line);
    return Group::read;
  }

  // Groups up to "0 SECTION" followed by "2 name"; "0 EOF" ends the search.
  Section FindSection(const char* name) {
    bool again = false;  // the group after a SECTION is looked at once more
    for (;;) {
      if (!again) {
        const Group g = Next();
        if (g != Group::read) return g == Group::end ? Section::endOfFile : Section::damaged;
      }
      again = false;
      if (code != 0) continue;
      if (SameName(value, "EOF")) return Section::eofGroup;
      if (!SameName(value, "SECTION")) continue;
      const Group g = Next();
      if (g != Group::read) return g == Group::end ? Section::endOfFile : Section::damaged;
      if (code == 2 && SameName(value, name)) return Section::found;
      again = true;
    }
  }

  void ReadEncoding();
  ReadResult ReadLayerTable();
  ReadResult ReadEntities();
  void StartEntity(Entity e);
  bool Store();
  bool Build();
  int LayerOf(bool& found);
  bool AddLine(const std::vector<CFPoint>& vertices, bool close, bool hasId, double id, bool polyline);
};

CDxfReader::CDxfReader(const std::string& path, CChainList& lines, CPtList& points, CNoteList& notes,
                       CLayerList& layers, bool useLayers, const MapTransform& toPixels)
    : m_path(path),
      m_lines(lines),
      m_points(points),
      m_notes(notes),
      m_layers(layers),
      m_useLayers(useLayers),
      m_map(toPixels) {}

ReadResult CDxfReader::Read() {
  Impl impl(*this);
  m_curved.clear();
  if (m_path.empty() || !impl.in.Open(m_path)) return ReadResult::cannotOpen;
  impl.ReadEncoding();
  if (!impl.in.Rewind()) return ReadResult::damaged;
  if (m_useLayers) {
    const ReadResult layers = impl.ReadLayerTable();
    if (layers != ReadResult::ok) return layers;
  }
  if (!impl.in.Rewind()) return ReadResult::damaged;
  return impl.ReadEntities();
}

// The encoding the HEADER section declares, when the file starts with it
// (comments aside). Damage is left to the passes that follow.
void CDxfReader::Impl::ReadEncoding() {
  Group g;
  while ((g = Next()) == Group::read && code == 999) {
  }
  if (g != Group::read || code != 0 || !SameName(value, "SECTION")) return;
  if (Next() != Group::read || code != 2 || !SameName(value, "HEADER")) return;
  std::string variable, version, codePage;
  while (Next() == Group::read) {
    if (code == 0) break;  // ENDSEC, or a file without one
    if (code == 9)
      variable.assign(value);
    else if (code == 1 && SameName(variable, "$ACADVER"))
      version.assign(TrimBlanks(value));
    else if (code == 3 && SameName(variable, "$DWGCODEPAGE"))
      codePage.assign(TrimBlanks(value));
  }
  texts.Declare(version, codePage);
}

// The LAYER table in place of the layers. A file without a TABLES section
// keeps the layers (elements go to them by name); a TABLES section without a
// usable LAYER table (none, no count, a count of 0) turns layer handling off.
// Newer files put a handle and subclass markers between the table's name and
// its count: they are passed over.
ReadResult CDxfReader::Impl::ReadLayerTable() {
  const Section tables = FindSection("TABLES");
  if (tables == Section::damaged) return ReadResult::damaged;
  if (tables != Section::found) return ReadResult::ok;
  auto off = [&] {
    r.m_useLayers = false;
    return ReadResult::ok;
  };
  bool again = false;
  for (;;) {
    if (!again) {
      const Group g = Next();
      if (g != Group::read) return ReadResult::damaged;
    }
    again = false;
    if (code != 0) continue;
    if (SameName(value, "ENDSEC") || SameName(value, "EOF")) return off();
    if (!SameName(value, "TABLE")) continue;
    const Group g = Next();
    if (g != Group::read) return ReadResult::damaged;
    if (code == 2 && SameName(value, "LAYER")) break;
    again = true;
  }
  long long count = 0;
  for (;;) {
    const Group g = Next();
    if (g != Group::read) return ReadResult::damaged;
    if (code == 0) return off();
    if (code == 70) {
      if (!ParseInt(value, count)) return ReadResult::damaged;
      break;
    }
  }
  if (count <= 0) return off();

  CLayerList& layers = r.m_layers;
  layers.RemoveAll();
  CLayer* newest = nullptr;
  bool first = true;
  for (;;) {
    const Group g = Next();
    if (g != Group::read) return ReadResult::damaged;
    if (code == 0) {
      if (SameName(value, "ENDTAB")) break;
      if (SameName(value, "LAYER")) {
        newest = layers.AddLayer();
        if (first) newest->SetCurrent(TRUE);
      }
    } else if (code == 2 && newest) {
      newest->m_strName = texts.ToUtf8(value);
    } else if (code == 62 && newest) {
      long long number = 0;
      if (!ParseInt(value, number)) return ReadResult::damaged;
      newest->m_color = DxfColorNumberToRgb(static_cast<int>(std::clamp<long long>(number, -1000, 1000)));
    }
    first = false;
  }
  // Layer "0" and exactly one current layer, whatever the table held.
  layers.MakeSound();
  r.m_layersTaken = true;
  return ReadResult::ok;
}

ReadResult CDxfReader::Impl::ReadEntities() {
  CReadProgress progress(in);
  Section s = FindSection("ENTITIES");
  for (;;) {
    if (s == Section::eofGroup) return ReadResult::ok;
    if (s != Section::found) return ReadResult::damaged;  // no EOF group: the file is cut short
    StartEntity(kNone);
    for (;;) {
      const Group g = Next();
      if (g != Group::read) return ReadResult::damaged;
      progress.Update();
      if (code > 9) {
        if (!Store()) return ReadResult::damaged;
        continue;
      }
      if (code == 1) {
        if (!inVertex) text.assign(value);
        continue;
      }
      if (code == 8) {
        if (!inVertex) layer.assign(value);
        continue;
      }
      if (code != 0) continue;
      if (SameName(value, "EOF")) return Build() ? ReadResult::ok : ReadResult::damaged;
      if (SameName(value, "ENDSEC")) {
        if (!Build()) return ReadResult::damaged;
        break;
      }
      const Entity next = EntityOf(value);
      if (entity == kPolyline && next == kVertex) {
        // The vertex's groups go to the polyline's vertex lists; its own
        // flags, widths, layer and text are the vertex's, not the line's.
        inVertex = true;
        bulges.push_back(0.0);
        continue;
      }
      if (!Build()) return ReadResult::damaged;
      StartEntity(next);
    }
    s = FindSection("ENTITIES");
  }
}

void CDxfReader::Impl::StartEntity(Entity e) {
  entity = e;
  inVertex = false;
  xs.clear();
  ys.clear();
  zs.clear();
  hx.clear();
  hy.clear();
  hz.clear();
  bulges.clear();
  // Every entity starts from the defaults: a height, width or angle of one
  // entity never carries over to the next.
  f40 = f50 = f51 = 0.0;
  extrusion[0] = extrusion[1] = 0.0;
  extrusion[2] = 1.0;
  // A TEXT without its own group 30 lies on its plane's origin, not at the
  // elevation of the TEXT before it.
  insert[0] = insert[1] = insert[2] = 0.0;
  inserted = 0;
  justifyH = justifyV = 0;
  generation = 0;
  flags = 0;
  text.clear();
  layer.assign("0");
}

bool CDxfReader::Impl::Store() {
  const bool own = entity == kPolyline && !inVertex;
  auto number = [&](std::vector<double>& list) {
    double v = 0.0;
    if (!ParseDouble(value, v)) return false;
    list.push_back(v);
    return true;
  };
  if (entity == kText && (code == 10 || code == 20 || code == 30)) {
    const int axis = code / 10 - 1;
    if (!ParseDouble(value, insert[axis])) return false;
    inserted |= 1 << axis;
    return true;
  }
  if (code >= 10 && code <= 18) {
    // A light-weight polyline's vertex begins with its x; its bulge may follow.
    if (entity == kLwPolyline && code == 10) bulges.push_back(0.0);
    return number(own ? hx : xs);
  }
  if (code >= 20 && code <= 28) return number(own ? hy : ys);
  if (code >= 30 && code <= 38) return number(own ? hz : zs);
  if (code == 42 && (inVertex || entity == kLwPolyline)) {
    double v = 0.0;
    if (!ParseDouble(value, v)) return false;
    if (!bulges.empty()) bulges.back() = v;
    return true;
  }
  if (inVertex) return true;
  if (code == 40 || code == 50 || code == 51) {
    double v = 0.0;
    if (!ParseDouble(value, v)) return false;
    (code == 40 ? f40 : code == 50 ? f50 : f51) = v;
  } else if (code == 210 || code == 220 || code == 230) {
    if (!ParseDouble(value, extrusion[code / 10 - 21])) return false;
  } else if (code == 70) {
    long long v = 0;
    if (!ParseInt(value, v)) return false;
    flags = v;
  } else if (entity == kText && (code == 71 || code == 72 || code == 73)) {
    if (!ParseInt(value, code == 71 ? generation : code == 72 ? justifyH : justifyV)) return false;
  }
  return true;
}

// The layer of the element being built; found is false when the layer list
// is empty (the caller then makes one of the entity's layer name).
int CDxfReader::Impl::LayerOf(bool& found) {
  found = true;
  if (!r.m_useLayers) return 0;
  if (cachedValid && cachedName == layer) return cachedLayer;
  const std::string name = texts.ToUtf8(layer);
  const CLayer* l = r.m_layers.FindLayerByName(name);
  if (!l) {
    CLayer* added = r.m_layers.AddLayer();
    added->m_strName = name;
    found = false;
    cachedValid = false;
    return added->m_nID;
  }
  cachedName = layer;
  cachedLayer = l->m_nID;
  cachedValid = true;
  return l->m_nID;
}

bool CDxfReader::Impl::AddLine(const std::vector<CFPoint>& vertices, bool close, bool hasId, double id, bool polyline) {
  float fid = 0.0f;
  if (hasId && !ToFloatValue(id, fid)) return false;
  CChain* c = r.m_lines.NewChain();
  if (!c) throw std::bad_alloc();
  c->m_points = vertices;
  if (close) c->Close();
  if (hasId) c->m_fID = fid;
  c->CalcBounds();
  bool found = true;
  c->m_nLayer = LayerOf(found);
  if (!found) c->m_color = r.m_layers.GetLayerColor(c->m_nLayer);
  if (curved) r.m_curved.push_back(c);
  // Only a polyline's group 40 is a width (its default start width); other
  // entities use it for a radius or a height.
  if (r.m_useLayers && polyline && f40 > 1.0 && f40 < 20.0) {
    c->m_nWidth = static_cast<int>(f40);
    c->CalcBounds();
  }
  return true;
}

bool CDxfReader::Impl::Build() {
  const Entity e = entity;
  entity = kNone;
  if (e != kLine && e != kPolyline && e != kLwPolyline && e != kText && e != kPoint && e != kCircle && e != kArc)
    return true;
  if (r.m_scaling && (e == kText || e == kPoint)) return true;
  curved = false;
  const std::size_t pairs = std::min(xs.size(), ys.size());
  const MapTransform& map = r.m_map;
  // LINE, POINT and the 3D polylines and meshes are in world coordinates;
  // the other entities in their own plane.
  CObjectCoordinates ocs;
  const bool planar = e == kPolyline ? (flags & (8 | 16 | 64)) == 0 : e != kLine && e != kPoint;
  if (planar && !ocs.Set(extrusion)) return false;
  const double kPi = 3.14159265358979323846;
  std::vector<CFPoint> v;
  // A point of the entity's plane at its elevation, converted; worldZ is
  // its height in the world.
  double worldZ = 0.0;
  // Scaled for the display (ScaleLinesForDisplay), a point is scaled as
  // CChainList::ScaleAll scales the float it was kept in.
  auto add = [&](double x, double y, double z = 0.0) {
    double X = 0.0, Y = 0.0;
    ocs.ToWorld(x, y, z, X, Y, worldZ);
    CFPoint p;
    if (!ToPixel(map, X, Y, p)) return false;
    if (r.m_scaling) {
      const double sx = r.m_scale * (p.x - r.m_scaleLeft), sy = r.m_scale * (p.y - r.m_scaleTop);
      if (!InPixelRange(sx) || !InPixelRange(sy)) return false;
      p = CFPoint(sx, sy);
    }
    v.push_back(p);
    return true;
  };
  // The points of an arc of the plane at the elevation z after its start
  // and before its end, in double up to the pixel they land on.
  const bool affine = map.IsAffine();
  auto addArc = [&](const PlaneArc& arc, double z) {
    curved = true;
    const auto image = [&](double x, double y, double& px, double& py) {
      double X = 0.0, Y = 0.0, Z = 0.0;
      ocs.ToWorld(x, y, z, X, Y, Z);
      if (!map.Map(X, Y, px, py)) return false;
      if (r.m_scaling) px = r.m_scale * (px - r.m_scaleLeft), py = r.m_scale * (py - r.m_scaleTop);
      return true;
    };
    const std::int64_t n = ChordCount(arc, image, affine);
    for (std::int64_t k = 1; k < n; ++k) {
      double x = 0.0, y = 0.0, px = 0.0, py = 0.0;
      arc.At(arc.sweep * static_cast<double>(k) / static_cast<double>(n), x, y);
      if (!image(x, y, px, py) || !InPixelRange(px) || !InPixelRange(py)) return false;
      v.emplace_back(px, py);
    }
    return true;
  };
  switch (e) {
    case kLine:
      if (pairs < 2) return true;
      if (!add(xs[0], ys[0]) || !add(xs[1], ys[1])) return false;
      return AddLine(v, false, !zs.empty(), zs.empty() ? 0.0 : zs[0], false);
    case kPolyline:
    case kLwPolyline: {
      if (pairs < 2) return true;
      v.reserve(pairs + 1);
      // The elevation: a 2D polyline keeps it in its own point (else its
      // vertices carry it), a 3D one has a height a vertex; a light-weight
      // polyline keeps it in group 38. The ID is the first vertex's height.
      const bool is3D = e == kPolyline && !planar;
      const std::vector<double>& z = e == kPolyline && !is3D && !hz.empty() ? hz : zs;
      const double elevation = z.empty() ? 0.0 : z[0];
      const bool closed = (flags & 1) != 0;
      double id = 0.0;
      for (std::size_t i = 0; i < pairs; ++i) {
        if (!add(xs[i], ys[i], is3D ? (i < zs.size() ? zs[i] : 0.0) : elevation)) return false;
        if (i == 0) id = worldZ;
        // A vertex's bulge bends the segment to the next vertex; the last
        // one's, the segment that closes a closed polyline.
        const std::size_t next = i + 1 < pairs ? i + 1 : 0;
        if (planar && (i + 1 < pairs || closed) && i < bulges.size() && bulges[i] != 0.0 &&
            (xs[next] != xs[i] || ys[next] != ys[i]) &&
            !addArc(PlaneArc::Bulge(xs[i], ys[i], xs[next], ys[next], bulges[i]), elevation))
          return false;
      }
      return AddLine(v, closed, !z.empty(), id, true);
    }
    case kCircle: {
      // A closed line along the circle in its plane, from its angle 0
      // counter-clockwise, as OGR and ezdxf draw it. A circle of no radius
      // draws nothing.
      if (pairs < 1 || f40 == 0.0) return true;
      const double x = xs[0], y = ys[0], z = zs.empty() ? 0.0 : zs[0];
      double id = 0.0, X = 0.0, Y = 0.0;
      ocs.ToWorld(x, y, z, X, Y, id);
      const PlaneArc arc = PlaneArc::AroundCentre(x, y, std::fabs(f40), 0.0, 2.0 * kPi);
      if (!add(arc.sx, arc.sy, z) || !addArc(arc, z) || !add(arc.sx, arc.sy, z)) return false;
      return AddLine(v, false, !zs.empty(), id, false);
    }
    case kArc: {
      // From the start counter-clockwise to the end, the angles counted in
      // the arc's plane (a mirrored arc runs clockwise in the world), as
      // ezdxf takes them: the end comes after the start, a whole turn when
      // the two differ by whole turns; equal angles, like no radius, draw
      // nothing.
      if (pairs < 1 || f40 == 0.0 || f50 == f51) return true;
      const double x = xs[0], y = ys[0], z = zs.empty() ? 0.0 : zs[0];
      double s = std::fmod(f50, 360.0), t = std::fmod(f51, 360.0);
      if (s < 0.0) s += 360.0;
      if (t < 0.0) t += 360.0;
      if (t <= s) t += 360.0;
      s *= kPi / 180.0;
      t *= kPi / 180.0;
      double id = 0.0, X = 0.0, Y = 0.0;
      ocs.ToWorld(x, y, z, X, Y, id);
      const PlaneArc arc = PlaneArc::AroundCentre(x, y, f40, s, t - s);
      if (!add(arc.sx, arc.sy, z) || !addArc(arc, z) || !add(x + f40 * std::cos(t), y + f40 * std::sin(t), z))
        return false;
      return AddLine(v, false, !zs.empty(), id, false);
    }
    case kPoint: {
      if (pairs < 1) return true;
      float value = 0.0f;
      if (!add(xs[0], ys[0]) || (!zs.empty() && !ToFloatValue(zs[0], value))) return false;
      CPointRec* p = r.m_points.AddPoint(v[0].x, v[0].y, value, 7, 255);
      if (!p) throw std::bad_alloc();
      bool found = true;
      p->layer = LayerOf(found);
      if (!found) p->color = r.m_layers.GetLayerColor(p->layer);
      return true;
    }
    case kText: {
      // A TEXT is the box its letters fill: as high as its height (their
      // capitals, as CAD programs measure a TEXT's height), as long as the
      // typeface runs its text, standing on its baseline. It is placed as
      // CAD programs and ezdxf's drawing place it: a left-aligned text by
      // its insertion point (the alignment point only when the file has no
      // insertion point), a justified one by its alignment point, which the
      // point of the box its justification names lies on (the insertion
      // point of such a text is only what its writer worked out from its
      // font). A vertical justification counts only with left, centre or
      // right, and values outside DXF's ranges are the default, as ezdxf
      // reads them (OGR too keeps such a text at its insertion point). An
      // aligned or fitted text fills the span from its insertion point to
      // its alignment point, an aligned one as much higher as it is
      // stretched: its letters start at the insertion point, or, backward,
      // at the alignment point and run back to the insertion point.
      const bool haveInsert = (inserted & 3) == 3, haveAlign = pairs >= 1;
      if (!haveInsert && !haveAlign) return true;
      long long alignH = justifyH, alignV = justifyV;
      if (alignH >= 3 && alignH <= 5) alignV = 0;
      if (alignH < 0 || alignH > 5 || alignV < 0 || alignV > 3 || !haveAlign) alignH = alignV = 0;
      const bool spans = alignH == 3 || alignH == 5;
      if (spans && !(haveInsert && (xs[0] != insert[0] || ys[0] != insert[1]))) alignH = 0;
      const bool justified = alignH != 0 || alignV != 0;
      const bool startsAtAlignment = justified && (!spans || (generation & 2) != 0);
      double x = insert[0], y = insert[1], z = insert[2];
      if (!haveInsert || startsAtAlignment) x = xs[0], y = ys[0], z = zs.empty() ? insert[2] : zs[0];
      const std::string utf8 = texts.ToUtf8(text, true);
      double height = f40 > 0.0 ? f40 : 0.0, width = TextWidth(utf8, height), turnDegrees = f50;
      if (spans) {
        const double length = std::hypot(xs[0] - insert[0], ys[0] - insert[1]);
        turnDegrees = std::atan2(ys[0] - insert[1], xs[0] - insert[0]) * 180.0 / kPi;
        if (alignH == 3 && width > 0.0) height *= length / width;
        width = length;
      }
      // The text's own frame in its plane: its letters advance along d and
      // stand up along u, each turned over by the backward and upside-down
      // flags.
      const double turn = turnDegrees * kPi / 180.0;
      const double sx = (generation & 2) ? -1.0 : 1.0, sy = (generation & 4) ? -1.0 : 1.0;
      const double dx = sx * std::cos(turn), dy = sx * std::sin(turn), ux = -sy * std::sin(turn),
                   uy = sy * std::cos(turn);
      // A note's box cannot mirror its letters: a mirrored label (backward,
      // upside down, or in a plane seen from below) becomes the box its
      // letters fill, read the other way along (backward) or up (upside
      // down), and keeps its flags to be written back so.
      const bool backward = ((generation & 2) != 0) != (extrusion[2] < 0.0), upsideDown = (generation & 4) != 0;
      const int mirror = backward && upsideDown ? 6 : backward ? 2 : upsideDown ? 4 : 0;
      double ex = dx, ey = dy, nx = ux, ny = uy;
      if (mirror == 2) ex = -dx, ey = -dy;
      if (mirror == 4) nx = -ux, ny = -uy;
      double alongBox = 0.0, upBox = 0.0;
      JustifiedPoint(static_cast<int>(alignH), static_cast<int>(alignV), mirror, alongBox, upBox);
      if (!add(x, y, z)) return false;
      // A file unit along the box's baseline and up from it, in the world.
      double X0 = 0.0, Y0 = 0.0, Z = 0.0, XB = 0.0, YB = 0.0, XU = 0.0, YU = 0.0;
      ocs.ToWorld(x, y, z, X0, Y0, Z);
      ocs.ToWorld(x + ex, y + ey, z, XB, YB, Z);
      ocs.ToWorld(x + nx, y + ny, z, XU, YU, Z);
      double px0 = 0.0, py0 = 0.0;
      const bool mapped = map.Map(X0, Y0, px0, py0);
      // The pixels a step of `length` file units along (stepX, stepY) from
      // the placed point spans, and where it goes; false where the step has no
      // length in the world's plane or cannot be mapped.
      auto step = [&](double stepX, double stepY, double length, double& px, double& py) {
        const double reach = std::hypot(stepX, stepY);
        if (!mapped || !(reach > 0.0) || !map.Map(X0 + length * stepX / reach, Y0 + length * stepY / reach, px, py))
          return false;
        return px != px0 || py != py0;
      };
      double angle = 0.0, bx = 0.0, by = 0.0, upX = 0.0, upY = 0.0;
      const double unit = width > 0.0 ? width : height > 0.0 ? height : 1.0;
      const bool along = step(XB - X0, YB - Y0, unit, bx, by);
      // Pixels count y downwards; a note's angle turns counter-clockwise
      // on the screen.
      if (along) angle = std::fmod(std::atan2(py0 - by, bx - px0) * 180.0 / kPi + 360.0, 360.0);
      const double perUnit = along ? std::hypot(bx - px0, by - py0) / unit : 0.0;
      // The height as the conversion draws it: up from the baseline, or,
      // for a text seen edge on (a plane upright in the world), along it.
      double pixels = kUnsizedTextHeight;
      if (height > 0.0 && step(XU - X0, YU - Y0, height, upX, upY))
        pixels = std::hypot(upX - px0, upY - py0);
      else if (height > 0.0 && along)
        pixels = height * perUnit;
      const double widthPixels = along && width > 0.0 ? width * perUnit : TextWidth(utf8, pixels);
      const int whole = static_cast<int>(std::lround(angle) % 360);
      CNote* n = r.m_notes.AddNote(LabelRect(v[0].x, v[0].y, pixels, widthPixels, whole, alongBox, upBox), utf8);
      if (!n) throw std::bad_alloc();
      bool found = true;
      n->m_nID = static_cast<std::int16_t>(LayerOf(found));
      n->m_nAngle = static_cast<std::int16_t>(whole);
      n->m_nAlignH = static_cast<std::uint8_t>(alignH);
      n->m_nAlignV = static_cast<std::uint8_t>(alignV);
      n->m_nMirror = static_cast<std::uint8_t>(mirror);
      return true;
    }
    default: return true;
  }
}

}  // namespace qzn
