/*
 * Implements the layer table. CLayer holds one layer's attributes and converts its width between
 * pixels and the document's unit. CLayerList keeps the vector of layers and hands out unused IDs
 * and palette colours. It finds layers by ID or by case-folded name, keeps a single current layer,
 * and loads from an archive or a layer text file. Both loaders build a separate vector and swap it
 * in only after it is complete and repaired, so a throw or a refused file leaves m_layers as it
 * was. Pointers returned by AddLayer and the finders point into m_layers and go stale when it
 * changes.
 */
#include "model/layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "model/chain.h"
#include "model/chain_internal.h"
#include "model/helpers.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "resources/messages_model.h"

namespace qzn {

QZN_IMPLEMENT_SERIAL(CLayer, CObject, 1)
QZN_IMPLEMENT_SERIAL(CLayerList, CObject, 1)

namespace {

// none stands for every unit name that is not recognised, and widths in it are taken as pixels.
enum class Unit { none, inch, centimetre, millimetre };

// Only an exact match with a resource name counts, so kUnitPixel and any other text map to none.
Unit DocumentUnit(const std::string& unit) {
  if (unit == kUnitInch) return Unit::inch;
  if (unit == kUnitCentimetre) return Unit::centimetre;
  return Unit::none;
}

// Matches substrings of the upper-cased word, tried in the order CENT, INCH, MM with the first hit
// winning: "centimetres" gives centimetre, "mm" gives millimetre, "PX" gives none.
Unit FileUnit(const std::string& word) {
  const std::string w = Upper(word);
  if (w.find("CENT") != std::string::npos) return Unit::centimetre;
  if (w.find("INCH") != std::string::npos) return Unit::inch;
  if (w.find("MM") != std::string::npos) return Unit::millimetre;
  return Unit::none;
}

static_assert(CLayer::kMaxWidth < CChain::kFirstMovedMark, "a layer's width must stay clear of the snap marks");

// Rounds, then holds the result to 1..4095, so a width that rounds to 0 or below becomes 1 and one
// above 4095 becomes 4095.
int WidthFrom(double w) { return std::clamp(RoundPixel(w), 1, CLayer::kMaxWidth); }

// A layer file's colour: red + 256 green + 65536 blue, red and green taken
// modulo 256 (a byte each) and blue as the file gives it (a blue above 255
// reaches the colour word's top byte).
COLORREF LayerFileColor(int r, int g, int b) {
  // Worked example: r = 300, g = 10, b = 5 gives 44 + 2560 + 327680 = 330284, because 300 keeps
  // only its low byte, 44; a negative r of -1 becomes 255.
  return static_cast<COLORREF>(static_cast<std::uint8_t>(r) |
                               (static_cast<std::uint32_t>(static_cast<std::uint8_t>(g)) << 8) |
                               (static_cast<std::uint32_t>(b) << 16));
}

// Starts at the table's size and counts up past IDs in use, so the result is never below the layer
// count: IDs {0, 1, 3} in a table of 3 try 3, which is taken, and return 4.
int GetUnusedIDOf(const std::vector<CLayer>& layers) {
  std::unordered_set<int> used;
  for (const CLayer& l : layers) used.insert(l.m_nID);
  int id = static_cast<int>(layers.size());
  while (used.count(id)) ++id;
  return id;
}

}  // namespace

// Lengths are compared first in bytes, so "Roads" and "ROADS" match but "a" and "a " do not; only
// bytes below 0x80 go through tolower, so multibyte characters compare byte for byte.
bool LayerNamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
    if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------- CLayer

void CLayer::Copy(const CLayer& o) {
  // Copies every data member; the copy constructor and the assignment both go through this
  // virtual, and the copy constructor builds its CObject base fresh rather than copying it.
  m_nID = o.m_nID;
  m_nFlags = o.m_nFlags;
  m_nWidth = o.m_nWidth;
  m_nFill = o.m_nFill;
  m_nPenStyle = o.m_nPenStyle;
  m_color = o.m_color;
  m_strName = o.m_strName;
}

// Example: 30 pixels at scale 118.1 pixels per centimetre give about 0.254 in a centimetre
// document and 30 in a pixel document.
float CLayer::WidthInUnit(float pixels, float scale, const std::string& unit) {
  return WidthInPixels(unit) ? pixels : pixels / (scale > 0.0f ? scale : 1.0f);
}

bool CLayer::WidthInPixels(const std::string& unit) { return DocumentUnit(unit) == Unit::none; }

float CLayer::GetWidth(float scale, const std::string& unit) const {
  return WidthInUnit(static_cast<float>(m_nWidth), scale, unit);
}

// The inverse of WidthInUnit: 0.254 cm at scale 118.1 multiplies to about 30.0 and is then rounded
// and clamped by WidthFrom.
void CLayer::SetWidth(float scale, float value, const std::string& unit) {
  double w = value;
  if (!WidthInPixels(unit)) w *= scale > 0.0f ? scale : 1.0f;
  m_nWidth = WidthFrom(w);
}

// Converts the file's width into the document's unit, then to pixels by multiplying by the scale;
// every other pairing, such as an unknown file unit or a pixel document, takes the number as
// pixels unscaled. Example: 2 MM in an inch document at 300 pixels per inch gives 2 * 300 *
// 0.03937, about 23.6, so 24 pixels.
bool CLayer::SetWidthConverted(float scale, float width, const std::string& fileUnit, const std::string& unit) {
  // Rejects NaN and infinity before any arithmetic, and the width field is untouched on this path.
  if (!std::isfinite(width)) return false;
  const double s = scale > 0.0f ? scale : 1.0;
  const Unit from = FileUnit(fileUnit), to = DocumentUnit(unit);
  double w = width;
  if (from != Unit::none && from == to)
    w = width * s;
  else if (from == Unit::centimetre && to == Unit::inch)
    w = width * s * 0.3937;
  else if (from == Unit::inch && to == Unit::centimetre)
    w = (width / 0.3937) * s;
  else if (from == Unit::millimetre && to == Unit::inch)
    w = width * s * 0.03937;
  else if (from == Unit::millimetre && to == Unit::centimetre)
    w = width * s / 10.0;
  // The negated test also rejects a NaN or infinity that the products may produce; tiny or
  // negative widths pass and are clamped to 1 by WidthFrom.
  if (!(w < kMaxWidth + 0.5)) return false;  // wider than a line can be
  m_nWidth = WidthFrom(w);
  return true;
}

void CLayer::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<std::int32_t>(m_nID) << static_cast<std::int32_t>(m_nFlags) << static_cast<std::int32_t>(m_nWidth)
       << static_cast<std::int32_t>(m_nFill) << static_cast<std::int32_t>(m_nPenStyle)
       << static_cast<std::uint32_t>(m_color);
    ar.WriteString(m_strName);
  } else {
    // Reads into locals and assigns only after the width check, so a throw leaves this layer
    // unchanged.
    std::int32_t id, flags, width, fill, pen;
    std::uint32_t color;
    ar >> id >> flags >> width >> fill >> pen >> color;
    std::string name = ar.ReadString();
    // A width no layer can have (a line's width word holds its snap marks
    // above kMaxWidth) is damage, as a cut table is.
    if (width < 1 || width > kMaxWidth)
      throw CArchiveException(CArchiveException::badCount, "layer width outside 1..4095 pixels");
    m_nID = id;
    m_nFlags = flags;
    m_nWidth = width;
    m_nFill = fill;
    m_nPenStyle = pen;
    m_color = color;
    m_strName = std::move(name);
  }
}

// ---------------------------------------------------------------- CLayerList

CLayerList::CLayerList() {
  // On an empty table AddLayer picks ID 0 and palette colour 0 (green); m_nModified is reset
  // afterwards because AddLayer sets it, and a new table counts as unmodified.
  CLayer* zero = AddLayer();
  zero->m_strName = kLayerZero;
  zero->SetCurrent(TRUE);
  m_nModified = 0;
}

// ((id % 6) + 6) % 6 keeps the index in 0..5 for negative IDs too: -1 gives 5 (cyan) and 7 gives 1
// (red).
COLORREF CLayerList::PaletteColor(int id) {
  static const COLORREF palette[6] = {RGB(0, 255, 0),   RGB(255, 0, 0),   RGB(0, 0, 255),
                                      RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)};
  return palette[((id % 6) + 6) % 6];
}

int CLayerList::GetUnusedID() const { return GetUnusedIDOf(m_layers); }

// push_back may reallocate, so pointers from earlier calls can go stale.
CLayer* CLayerList::AddLayer() {
  CLayer layer;
  layer.m_nID = GetUnusedID();
  layer.m_color = PaletteColor(layer.m_nID);
  layer.m_strName = FormatC(res::text::kLayerNameFormat, layer.m_nID);
  m_layers.push_back(layer);
  m_nModified = 1;
  return &m_layers.back();
}

// The first holder of an ID keeps it; a later duplicate gets an ID from GetUnusedID, which checks
// the whole table, so it cannot clash with a layer further on. Example: IDs {0, 0, 1} become {0,
// 3, 1}.
void CLayerList::FixDuplicateIDs() {
  std::unordered_set<int> seen;
  for (std::size_t i = 0; i < m_layers.size(); ++i) {
    if (i > 0 && seen.count(m_layers[i].m_nID)) m_layers[i].m_nID = GetUnusedID();
    seen.insert(m_layers[i].m_nID);
  }
}

// Because of the fallback, a caller that must know whether the ID exists has to compare m_nID of
// the result.
const CLayer* CLayerList::FindLayerByID(int id) const {
  if (m_layers.empty()) return nullptr;
  for (const CLayer& l : m_layers)
    if (l.m_nID == id) return &l;
  return &m_layers.front();
}

CLayer* CLayerList::FindLayerByID(int id) {
  // Reuses the const search; casting the result back is sound because this object is non-const.
  return const_cast<CLayer*>(static_cast<const CLayerList*>(this)->FindLayerByID(id));
}

// Falls back to the first layer for an unknown name in the same way as FindLayerByID.
CLayer* CLayerList::FindLayerByName(const std::string& name) {
  if (m_layers.empty()) return nullptr;
  for (CLayer& l : m_layers)
    if (LayerNamesEqual(l.m_strName, name)) return &l;
  return &m_layers.front();
}

BOOL CLayerList::HasLayerName(const std::string& name) const {
  for (const CLayer& l : m_layers)
    if (LayerNamesEqual(l.m_strName, name)) return TRUE;
  return FALSE;
}

// An unknown ID gives green, the same as the CLayerLook default; there is no fallback to the first
// layer here.
COLORREF CLayerList::GetLayerColor(int id) const {
  for (const CLayer& l : m_layers)
    if (l.m_nID == id) return l.m_color;
  return RGB(0, 255, 0);
}

void CLayerList::GetLayerName(std::string& out, int id) const {
  for (const CLayer& l : m_layers)
    if (l.m_nID == id) {
      out = l.m_strName;
      return;
    }
  out = res::text::kDefaultLayerName;
}

CLayer* CLayerList::GetCurrentLayer() {
  for (CLayer& l : m_layers)
    if (l.IsCurrent()) return &l;
  return nullptr;
}

// Returns 0 when no layer is current, which cannot be told apart from a current layer whose ID is
// 0.
int CLayerList::GetCurrentLayerID() const {
  for (const CLayer& l : m_layers)
    if (l.IsCurrent()) return l.m_nID;
  return 0;
}

CLayerLook CLayerList::GetCurrentLook() const {
  CLayerLook look;
  for (const CLayer& l : m_layers)
    if (l.IsCurrent()) {
      look.id = l.m_nID;
      look.color = l.m_color;
      look.penStyle = l.m_nPenStyle;
      break;
    }
  return look;
}

BOOL CLayerList::GetCurrentLayerName(std::string& out) const {
  for (const CLayer& l : m_layers)
    if (l.IsCurrent()) {
      out = l.m_strName;
      return TRUE;
    }
  return FALSE;
}

// Clears the first layer bearing the current layer's name, then flags the first layer matching
// name as current and visible; when no layer has that name, no layer is current afterwards.
void CLayerList::SetCurrentLayer(const std::string& name) {
  if (const CLayer* cur = GetCurrentLayer()) {
    const std::string curName = cur->m_strName;
    for (CLayer& l : m_layers)
      if (LayerNamesEqual(l.m_strName, curName)) {
        l.SetCurrent(FALSE);
        break;
      }
  }
  for (CLayer& l : m_layers)
    if (LayerNamesEqual(l.m_strName, name)) {
      l.m_nFlags |= CLayer::kCurrent | CLayer::kVisible;
      break;
    }
}

// Appends to ids without clearing it first and returns only the number appended.
int CLayerList::GetMarkedLayerIDs(std::vector<int>& ids) const {
  int n = 0;
  for (const CLayer& l : m_layers)
    if (l.IsMarked()) {
      ids.push_back(l.m_nID);
      ++n;
    }
  return n;
}

// Layer "0" and the current layer are never deleted; only the first match goes, and erase shifts
// later layers, so pointers into the table go stale.
BOOL CLayerList::DeleteLayerByName(const std::string& name) {
  for (auto it = m_layers.begin(); it != m_layers.end(); ++it)
    if (LayerNamesEqual(it->m_strName, name) && !LayerNamesEqual(it->m_strName, kLayerZero) && !it->IsCurrent()) {
      m_layers.erase(it);
      m_nModified = 1;
      return TRUE;
    }
  return FALSE;
}

BOOL CLayerList::DeleteLayerByID(int id) {
  for (auto it = m_layers.begin(); it != m_layers.end(); ++it)
    if (it->m_nID == id && !LayerNamesEqual(it->m_strName, kLayerZero) && !it->IsCurrent()) {
      m_layers.erase(it);
      m_nModified = 1;
      return TRUE;
    }
  return FALSE;
}

// A colour counts as white when all three channels exceed 250, for example RGB(255, 255, 251); it
// is replaced by the palette colour of the layer's ID.
void CLayerList::ReplaceWhiteColors() {
  for (CLayer& l : m_layers)
    if (GetRValue(l.m_color) > 250 && GetGValue(l.m_color) > 250 && GetBValue(l.m_color) > 250)
      l.m_color = PaletteColor(l.m_nID);
}

// A missing "0" is inserted in front with ID 0, or with an unused ID when 0 is taken. The first
// layer flagged current stays current and every later flagged one is cleared.
void CLayerList::MakeSound(std::vector<CLayer>& layers) {
  bool hasZero = false;
  for (const CLayer& l : layers) hasZero = hasZero || LayerNamesEqual(l.m_strName, kLayerZero);
  if (!hasZero) {
    CLayer zero;
    bool idZeroUsed = false;
    for (const CLayer& l : layers) idZeroUsed = idZeroUsed || l.m_nID == 0;
    zero.m_nID = idZeroUsed ? GetUnusedIDOf(layers) : 0;
    zero.m_color = PaletteColor(zero.m_nID);
    zero.m_strName = kLayerZero;
    layers.insert(layers.begin(), zero);
  }
  CLayer* current = nullptr;
  for (CLayer& l : layers) {
    if (!l.IsCurrent()) continue;
    if (current)
      l.SetCurrent(FALSE);
    else
      current = &l;
  }
  if (!current) {
    // This search always finds a layer, because the step above guarantees a "0", so current is
    // non-null below.
    for (CLayer& l : layers)
      if (LayerNamesEqual(l.m_strName, kLayerZero)) {
        current = &l;
        break;
      }
  }
  current->m_nFlags |= CLayer::kCurrent | CLayer::kVisible;
}

void CLayerList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<std::uint32_t>(m_layers.size());
    for (CLayer& l : m_layers) l.Serialize(ar);
  } else {
    std::uint32_t count = 0;
    ar >> count;
    // Refuses a count that would need more than 25 bytes per layer beyond what is left, before
    // reserve runs: 1000 layers with 20000 bytes left ask for 25000 and throw.
    if (static_cast<std::uint64_t>(count) * 25 > ar.BytesLeft())
      throw CArchiveException(CArchiveException::badCount, "layer table: count beyond the end of the data");
    std::vector<CLayer> layers;
    layers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      CLayer l;
      l.Serialize(ar);
      layers.push_back(std::move(l));
    }
    // The loaded vector is repaired before the swap, so m_layers changes only when the whole table
    // read without a throw.
    MakeSound(layers);
    m_layers.swap(layers);
  }
  // Both storing and loading leave the table marked unmodified.
  m_nModified = 0;
}

CLayerList::TextFileRead CLayerList::ReadLayerTextFile(const std::string& path, float scale, const std::string& unit) {
  CTextFileReader in;
  if (!in.Open(path)) {
    AfxMessageBox(res::text::kCannotOpenFileStop);
    return TextFileRead::refused;
  }
  std::string line;
  // An empty file or an unreadable first line is taken quietly as another format.
  if (!in.ReadLine(line)) return TextFileRead::notText;
  line = Upper(line);
  char word[32] = {};
  int count = 0;
  // Only the first line is upper-cased. It must contain LAYERS and scan as a word followed by an
  // integer: "Layers 12" gives 12, while "LAYERS" alone or "MY LAYERS 3" scans fewer than two
  // fields and is not a layer file.
  if (line.find("LAYERS") == std::string::npos || ScanC(line.c_str(), "%31s%d", word, &count) != 2 || count < 0)
    return TextFileRead::notText;

  // The layers the file has: one that ends before the count its first line
  // gives brings the layers it holds, and a line that does not read as a
  // layer (six fields, a width a line can have) is passed over and still
  // counts. The buffers are as long as the line, so no name is cut. Every
  // line passed over is named to the user: a layer lost without a word is
  // a layer the user never learns is missing.
  constexpr std::size_t kShown = 10;
  std::vector<std::string> passed;
  std::int64_t passedCount = 0;
  // Keeps the first ten passed-over lines as text with their line numbers, and counts all of them
  // for the "more" line.
  auto passOver = [&](const char* format) {
    if (passed.size() < kShown)
      passed.push_back(FormatC(format, static_cast<long long>(in.LineNumber()), QuotedFileLine(line).c_str()));
    ++passedCount;
  };
  // New layers go into this local table, so m_layers stays as it was until the file is accepted.
  CLayerList table;  // layer "0", current
  int layers = 0;
  // Each line read uses up one of count, whether it becomes a layer or is passed over.
  for (int i = 0; i < count && in.ReadLine(line); ++i) {
    std::vector<char> name(line.size() + 1), unitWord(line.size() + 1);
    int r = 0, g = 0, b = 0;
    float width = 0.0f;
    // Exactly six fields must scan: "Roads 255 0 0 0.5 MM" reads, while "Roads 255 0 0" scans 4
    // and is passed over.
    if (ScanC(line.c_str(), "%s%d%d%d%f%s", name.data(), &r, &g, &b, &width, unitWord.data()) != 6) {
      passOver(res::text::kLayerLineFieldsFormat);
      continue;
    }
    // A scratch layer takes the conversion, so a rejected width adds nothing to the table.
    CLayer read;
    if (!read.SetWidthConverted(scale, width, unitWord.data(), unit)) {
      passOver(res::text::kLayerLineWidthFormat);
      continue;
    }
    // Keeps the ID and palette-free defaults that AddLayer chose, then overwrites the rest. The
    // flags are only kVisible, so layer "0" stays the sole current layer; duplicate names are not
    // merged.
    CLayer* l = table.AddLayer();
    l->m_strName = name.data();
    l->m_nFlags = CLayer::kVisible;
    l->m_nFill = 0;
    l->m_nPenStyle = 0;
    l->m_nWidth = read.m_nWidth;
    l->m_color = LayerFileColor(r, g, b);
    ++layers;
  }
  // The number of the last line read, used by the message for a file that ends before its count.
  const std::int64_t lastLayerLine = static_cast<std::int64_t>(in.LineNumber());
  // Lines after the count are not read as layers; blank ones hold nothing.
  std::int64_t after = 0, firstAfter = 0;
  // after++ == 0 is true only for the first non-blank line, so firstAfter records that line's
  // number while after counts all non-blank ones.
  while (in.ReadLine(line))
    if (line.find_first_not_of(" \t") != std::string::npos && after++ == 0)
      firstAfter = static_cast<std::int64_t>(in.LineNumber());
  // A read error refuses the file quietly, and the table stays unchanged.
  if (in.Error()) return TextFileRead::notText;

  std::string message = layers > 0 ? res::text::kLayerFileLinesPassedOver : res::text::kLayerFileNoLayer;
  for (const std::string& p : passed) message += '\n' + p;
  if (passedCount > static_cast<std::int64_t>(passed.size()))
    message += '\n' + FormatC(res::text::kLayerLinesMoreFormat,
                              static_cast<long long>(passedCount - static_cast<std::int64_t>(passed.size())));
  if (after > 0)
    message += '\n' + FormatC(res::text::kLayerLinesAfterCountFormat, static_cast<long long>(firstAfter),
                              static_cast<long long>(after), count);
  // With no layer read and nothing passed over or trailing, the file must have ended early, so the
  // message names where it ended and the count it promised.
  if (layers == 0) {
    if (passedCount == 0 && after == 0)
      message += '\n' + FormatC(res::text::kLayerFileEndsFormat, static_cast<long long>(lastLayerLine), count);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return TextFileRead::refused;
  }
  // The swap hands the old layers to the local table, whose destructor frees them.
  m_layers.swap(table.m_layers);
  m_nModified = 0;
  // The information message appears only when some line was passed over or followed the count.
  if (passedCount > 0 || after > 0) AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
  return TextFileRead::read;
}

}  // namespace qzn
