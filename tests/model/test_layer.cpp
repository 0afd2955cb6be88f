// Layers: the table's rules, the width conversions, the layer text file and
// the stored table.
#include "model/layer.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/textfile.h"
#include "tests/support/testutil.h"

using namespace qzn;

namespace {

using qzntest::FromHex;
using qzntest::Hex;

// Gathers the layer IDs in table order, so a test can compare a whole table's numbering as one
// vector.
std::vector<int> Ids(const CLayerList& t) {
  std::vector<int> v;
  for (const CLayer& l : t.m_layers) v.push_back(l.m_nID);
  return v;
}

// A new table is never empty: it holds one layer with ID 0, named "0", green, visible and current,
// and is not marked changed. A bare CLayer has a different name, and a colour other than that
// green.
TEST(Layer, NewTableHoldsLayerZero) {
  CLayerList t;
  ASSERT_EQ(t.GetCount(), 1);
  const CLayer& z = t.GetAt(0);
  EXPECT_EQ(z.m_nID, 0);
  EXPECT_EQ(z.m_strName, "0");
  EXPECT_EQ(z.m_color, RGB(0, 255, 0));
  EXPECT_TRUE(z.IsVisible() && z.IsCurrent());
  EXPECT_EQ(t.m_nModified, 0);
  // Layer 0 cannot be deleted, whether by its ID or by its name.
  EXPECT_EQ(t.DeleteLayerByID(0), FALSE);
  EXPECT_EQ(t.DeleteLayerByName("0"), FALSE);
  CLayer plain;
  EXPECT_EQ(plain.m_strName, "无标题");
  EXPECT_EQ(plain.m_color, 64000u);
}

TEST(Layer, IdsColoursAndNames) {
  CLayerList t;
  // With IDs 0, 1 and 5 taken, the next layer gets 3, not the free 2. Its name carries that ID, as
  // "图层3".
  t.AddLayer()->m_nID = 1;
  t.AddLayer()->m_nID = 5;
  t.m_nModified = 0;
  CLayer* n = t.AddLayer();
  EXPECT_EQ(n->m_nID, 3);
  EXPECT_EQ(n->m_color, RGB(255, 255, 0));
  EXPECT_EQ(n->m_strName, "图层3");
  EXPECT_EQ(t.m_nModified, 1);

  t.m_layers[1].m_nID = 0;  // IDs 0, 0, 5, 3
  t.m_layers[2].m_nID = 1;  // 0, 0, 1, 3
  // The first holder of an ID keeps it. The second 0 becomes 4, not the free 2, so the result is
  // 0, 4, 1, 3.
  t.FixDuplicateIDs();
  EXPECT_EQ(Ids(t), (std::vector<int>{0, 4, 1, 3}));

  std::string name;
  // An unknown ID does not fail. It gives the name "默认值", layer 0's green, and the first layer as
  // the match.
  t.GetLayerName(name, 3);
  EXPECT_EQ(name, "图层3");
  t.GetLayerName(name, 99);
  EXPECT_EQ(name, "默认值");
  EXPECT_EQ(t.GetLayerColor(99), RGB(0, 255, 0));
  EXPECT_EQ(t.FindLayerByID(99), &t.m_layers[0]);
  t.m_layers[3].m_strName = "Roads";
  // Name lookups ignore case: "ROADS" and "roads" both find "Roads".
  EXPECT_EQ(t.FindLayerByName("ROADS"), &t.m_layers[3]);
  EXPECT_EQ(t.HasLayerName("roads"), TRUE);
  EXPECT_EQ(t.HasLayerName("rivers"), FALSE);
}

TEST(Layer, CurrentVisibleMarked) {
  CLayerList t;
  t.AddLayer()->m_strName = "A";
  t.AddLayer()->m_strName = "B";
  // SetCurrentLayer matches names without regard to case, and clears layer 0's current mark.
  t.SetCurrentLayer("a");
  EXPECT_EQ(t.GetCurrentLayerID(), t.m_layers[1].m_nID);
  EXPECT_FALSE(t.m_layers[0].IsCurrent());
  // The current layer cannot be deleted, any more than layer 0.
  EXPECT_EQ(t.DeleteLayerByName("A"), FALSE);  // current
  std::string cur;
  EXPECT_EQ(t.GetCurrentLayerName(cur), TRUE);
  EXPECT_EQ(cur, "A");

  // A name that matches nothing leaves no layer current. The ID getter then falls back to 0, and
  // the name getter reports FALSE.
  t.SetCurrentLayer("nowhere");
  EXPECT_EQ(t.GetCurrentLayer(), nullptr);
  EXPECT_EQ(t.GetCurrentLayerID(), 0);
  EXPECT_EQ(t.GetCurrentLayerName(cur), FALSE);

  t.SetCurrentLayer("B");
  // Hiding a layer clears its current mark, and showing it again does not give the mark back.
  t.m_layers[2].SetVisible(FALSE);  // hiding ends being current
  EXPECT_FALSE(t.m_layers[2].IsCurrent());
  t.m_layers[2].SetVisible(TRUE);
  EXPECT_FALSE(t.m_layers[2].IsCurrent());

  t.m_layers[0].SetMarked(TRUE);
  t.m_layers[2].SetMarked(TRUE);
  // GetMarkedLayerIDs appends to what the vector holds (the 42 stays) and returns only the number
  // it added, here IDs 0 and 2 in table order.
  std::vector<int> ids{42};
  EXPECT_EQ(t.GetMarkedLayerIDs(ids), 2);
  EXPECT_EQ(ids, (std::vector<int>{42, 0, 2}));

  // Layer B lost its current mark when it was hidden, so ID 2 can now be deleted.
  EXPECT_EQ(t.DeleteLayerByID(2), TRUE);
  EXPECT_EQ(t.GetCount(), 2);

  // Only the colour with every component at 251 or more is replaced, by its layer's palette
  // colour. A red of 250 keeps the second colour as it was.
  t.m_layers[1].m_color = RGB(251, 255, 252);
  t.m_layers[0].m_color = RGB(250, 255, 255);
  t.ReplaceWhiteColors();
  EXPECT_EQ(t.m_layers[1].m_color, CLayerList::PaletteColor(t.m_layers[1].m_nID));
  EXPECT_EQ(t.m_layers[0].m_color, RGB(250, 255, 255));
}

// The scale is pixels per unit of `unit`. A file width of 2.5 mm is 0.0984 inch, and at 100 pixels
// an inch it rounds to 10. File units are read without regard to case and by their start, as
// "inches" and "CENT" show. A pixel target ignores the scale. An unknown file unit ("FEET") keeps
// the width as given.
TEST(Layer, WidthConversions) {
  CLayer l;
  struct Case {
    float scale, width;
    const char* fileUnit;
    const char* unit;
    int result;
  } cases[] = {
      {100, 2.5f, "MM", kUnitInch, 10},  // round(9.8425)
      {50, 3, "INCH", kUnitPixel, 3},    // pixels: no scale
      {10, 20, "mm", kUnitCentimetre, 20},     {10, 2, "inches", kUnitInch, 20},
      {10, 1, "CENTIMETRE", kUnitInch, 4},      // round(3.937)
      {10, 1, "INCH", kUnitCentimetre, 25},     // round(25.4)
      {-3, 2, "CENT", kUnitCentimetre, 2},      // a bad scale counts as 1
      {10, 0.01f, "CENT", kUnitCentimetre, 1},  // never below 1
      {10, 7, "FEET", kUnitInch, 7},
  };
  for (const Case& c : cases) {
    l.SetWidthConverted(c.scale, c.width, c.fileUnit, c.unit);
    // The unit and width are streamed so that a failing row can be told apart from the others.
    EXPECT_EQ(l.m_nWidth, c.result) << c.fileUnit << " " << c.width;
  }
  // 0.05 inch at 100 gives 5 pixels. GetWidth divides by the scale again, and a pixel unit gives
  // the pixels themselves.
  l.SetWidth(100, 0.05f, kUnitInch);
  EXPECT_EQ(l.m_nWidth, 5);
  EXPECT_FLOAT_EQ(l.GetWidth(100, kUnitInch), 0.05f);
  EXPECT_FLOAT_EQ(l.GetWidth(100, kUnitPixel), 5.0f);
  // A zero scale and a fifth of a pixel still give the minimum width of 1.
  l.SetWidth(0, 0.2f, kUnitPixel);
  EXPECT_EQ(l.m_nWidth, 1);
  // 1000 inches at 600 pixels an inch: the widest a line can be, not a
  // width that reaches into its snap marks (a table no load would take).
  l.SetWidth(600, 1000, kUnitInch);
  EXPECT_EQ(l.m_nWidth, CLayer::kMaxWidth);
}

TEST(LayerFile, TextDefinitions) {
  qzntest::TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  qzntest::WriteFileText(
      dir.file("a.lay"),  // code page 936 on disk
      Utf8ToGbk("layers 3\r\n道路 255 0 0 2.5 MM\r\nRiver 0 0 300 1 INCH\r\nodd -1 300 7 1 INCH\r\n"));
  CLayerList t;
  t.AddLayer()->m_strName = "old";
  // Loading replaces the table: "old" is gone, and layer "0" is put back first and current. A
  // width of 2.5 MM at 100 pixels an inch gives 10, and 1 INCH gives 100.
  ASSERT_EQ(t.LoadLayerFile(dir.file("a.lay"), 100, kUnitInch), TRUE);
  ASSERT_EQ(t.GetCount(), 4);  // layer "0" and the three layers
  EXPECT_EQ(t.m_layers[0].m_strName, "0");
  EXPECT_TRUE(t.m_layers[0].IsCurrent());
  EXPECT_EQ(t.m_layers[1].m_strName, "道路");
  EXPECT_EQ(t.m_layers[1].m_color, RGB(255, 0, 0));
  EXPECT_EQ(t.m_layers[1].m_nWidth, 10);
  EXPECT_EQ(t.m_layers[1].m_nFlags, CLayer::kVisible);
  EXPECT_EQ(t.m_layers[2].m_strName, "River");
  // A successful load does not mark the table changed.
  EXPECT_EQ(t.m_nModified, 0);
  EXPECT_EQ(t.m_layers[2].m_nWidth, 100);
  // Red and green modulo 256, blue as the file gives it: 300 x 65536.
  EXPECT_EQ(t.m_layers[2].m_color, 0x012C0000u);
  // Red -1 wraps to 255, green 300 to 44, and blue 7 stays 7.
  EXPECT_EQ(t.m_layers[3].m_color, RGB(255, 44, 7));
}

// A layer text file gives layer "0" and a layer for every line that reads
// as one, up to its count: a file ending early gives the layers it has, a
// line that does not read as a layer is passed over (and still counts).
// The lines passed over, and those after the count, are named in one
// message after the load; a file that only ends early loses nothing and
// says nothing.
TEST(LayerFile, TextFilesGiveTheLayersTheyHaveAndNameTheLinesPassedOver) {
  qzntest::TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  // The name stays whole through code page 936 and back, however long it is.
  const std::string longName = "第一百二十三号测区一九五四北京坐标系等高线与高程注记层";
  // Fixtures are read from the source tree, so their bytes are exactly as stored.
  const auto fixture = [](const char* name) { return qzntest::ReadFileText(qzntest::SourcePath(name)); };
  const std::string loaded = "图层已经载入, 但图层文件中下列各行没有读作图层:\n";
  const std::string fields = "”: 不能读作“名称 红 绿 蓝 宽度 单位”六项。";
  const std::string width = "”: 宽度不是数, 或换算后超过 4095 像素, 不能作为图层的线宽。";
  // Twelve bad lines and one good one, with the count 13, show that only ten bad lines are named
  // in the message and the rest are counted.
  std::string manyBad = "LAYERS 13\n";
  for (int i = 0; i < 12; ++i) manyBad += "bad" + std::to_string(i) + "\n";
  manyBad += "good 1 2 3 1 mm\n";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::string message;  // empty: none
  } cases[] = {
      {"fewer layers than its count", fixture("tests/fixtures/layer-file-short/layers.lay"), {"0", "等高线", "道路"}, ""},
      {"a line of three fields",
       fixture("tests/fixtures/layer-file-short/layers-badline.lay"),
       {"0", "等高线", "道路"},
       loaded + "第 3 行 “坏行 1 2" + fields},
      {"one layer of three", fixture("tests/fixtures/damaged/readers/lay/declared-count-not-met.lay"), {"0", "roads"}, ""},
      {"widths no layer can have",
       "LAYERS 3\nroads 255 0 0 nan mm\nwide 1 1 1 1e39 mm\nrivers 0 0 255 1 mm\n",
       {"0", "rivers"},
       loaded + "第 2 行 “roads 255 0 0 nan mm" + width + "\n第 3 行 “wide 1 1 1 1e39 mm" + width},
      {"the skipped line counts",
       "LAYERS 2\nbad line\nroads 255 0 0 1 mm\nrivers 0 0 255 1 mm\n",
       {"0", "roads"},
       loaded + "第 2 行 “bad line" + fields + "\n第 4 行起的 1 行在第一行给出的层数 2 之后, 没有读取。"},
      {"no more than its count, blank lines after it hold nothing",
       "LAYERS 1\nroads 255 0 0 1 mm\n\nrivers 0 0 255 1 mm\n  \n",
       {"0", "roads"},
       loaded + "第 4 行起的 1 行在第一行给出的层数 1 之后, 没有读取。"},
      {"more lines after the count than the count",
       fixture("tests/fixtures/damaged/readers/lay/layers-count-2-three-lines.lay"),
       {"0", "AA", "BB"},
       loaded + "第 4 行起的 1 行在第一行给出的层数 2 之后, 没有读取。"},
      {"a colour and a width that are not numbers, a width below a pixel",
       fixture("tests/fixtures/damaged/readers/lay/layers-nan-and-negative.lay"),
       {"0", "X3", "X4"},
       loaded + "第 2 行 “X1 nan 0 0 1 MM" + fields + "\n第 3 行 “X2 10 20 30 nan MM" + width},
      {"ten named, the rest counted",
       manyBad,
       {"0", "good"},
       [&] {
         // The trailing newline is dropped because each named line brings its own leading "\n".
         std::string m = loaded.substr(0, loaded.size() - 1);
         for (int i = 0; i < 10; ++i) m += "\n第 " + std::to_string(i + 2) + " 行 “bad" + std::to_string(i) + fields;
         return m + "\n另有 2 行也没有读作图层。";
       }()},
      {"a count beyond any file", "LAYERS 2147483647\nroads 255 0 0 1 mm", {"0", "roads"}, ""},
      {"a long name", Utf8ToGbk("LAYERS 1\n" + longName + " 1 2 3 1 mm\n"), {"0", longName}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.messages.clear();
    qzntest::WriteFileText(dir.file("c.lay"), c.text);
    CLayerList t;
    t.AddLayer()->m_strName = "old";
    // A scale of 1 with pixel units keeps each file width as it is.
    ASSERT_EQ(t.LoadLayerFile(dir.file("c.lay"), 1, kUnitPixel), TRUE);
    std::vector<std::string> names;
    for (const CLayer& l : t.m_layers) names.push_back(l.m_strName);
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(t.m_layers[0].IsCurrent());
    // Layers are numbered from 0 up with no gaps, so the last ID is the count less one.
    EXPECT_EQ(Ids(t).back(), static_cast<int>(names.size()) - 1);
    EXPECT_EQ(t.m_nModified, 0);
    if (c.message.empty()) {
      // gtest evaluates the streamed text only when the check fails, so front() is never called on
      // an empty list.
      EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.message);
      EXPECT_EQ(ui.messages[0].style & 0xF0u, static_cast<unsigned>(MB_ICONINFORMATION));
    }
  }

  // Not a layer text file: FALSE quietly, the table as it was.
  ui.messages.clear();
  // The three headers are: no LAYERS word, a negative count, and no count at all.
  for (const char* text : {"something else\n", "LAYERS -1\n", "LAYERS\n"}) {
    SCOPED_TRACE(text);
    qzntest::WriteFileText(dir.file("c.lay"), text);
    CLayerList t;
    t.AddLayer()->m_strName = "old";
    // The lower-level reader reports why it stopped. notText leaves the table untouched and shows
    // no message.
    EXPECT_EQ(t.ReadLayerTextFile(dir.file("c.lay"), 1, kUnitPixel), CLayerList::TextFileRead::notText);
    ASSERT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.m_layers[1].m_strName, "old");
  }
  EXPECT_TRUE(ui.messages.empty());
  CLayerList t;
  // A file that cannot be opened is refused with a message, unlike a file that is simply not a
  // layer file.
  EXPECT_EQ(t.ReadLayerTextFile(dir.file("none.lay"), 1, kUnitPixel), CLayerList::TextFileRead::refused);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "不能打开文件。");
  EXPECT_EQ(t.GetCount(), 1);
}

// A layer text file none of whose lines reads as a layer brings nothing: it
// is refused, saying why line by line, and the user's layers stay as they
// were, not marked changed. It used to leave layer "0" alone in their
// place, without a word.
TEST(LayerFile, TextFilesThatBringNoLayerAreRefused) {
  qzntest::TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  const auto fixture = [](const char* name) {
    return qzntest::ReadFileText(qzntest::SourcePath(std::string("tests/fixtures/damaged/readers/lay/") + name));
  };
  const std::string refused = "图层文件中没有一行能读作图层, 现有的图层没有改变。\n";
  const std::string fields = "”: 不能读作“名称 红 绿 蓝 宽度 单位”六项。";
  const std::string width = "”: 宽度不是数, 或换算后超过 4095 像素, 不能作为图层的线宽。";
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"lines without their unit", fixture("two-lines-without-units.lay"),
       refused + "第 2 行 “roads 255 0 0" + fields + "\n第 3 行 “rivers 0 0 255 1" + fields},
      {"widths that are not numbers", fixture("two-lines-neither-reads.lay"),
       refused + "第 2 行 “roads 255 0 0 nan mm" + width + "\n第 3 行 “rivers 0 0 255 1e39 mm" + width},
      {"a count and no lines", fixture("count-3-no-lines.lay"),
       refused + "文件在第 1 行之后结束, 没有图层行 (第一行给出的层数是 3)。"},
      {"a count of 0", "LAYERS 0\r\n", refused + "文件在第 1 行之后结束, 没有图层行 (第一行给出的层数是 0)。"},
      {"a count of 0 before a layer line", "LAYERS 0\nroads 255 0 0 1 mm\n",
       refused + "第 2 行起的 1 行在第一行给出的层数 0 之后, 没有读取。"},
      {"a width too wide", "LAYERS 1\nroads 255 0 0 5000 mm\n", refused + "第 2 行 “roads 255 0 0 5000 mm" + width},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.messages.clear();
    qzntest::WriteFileText(dir.file("none.lay"), c.text);
    CLayerList t;
    // Changing layer 0's colour and adding "old" makes the byte snapshot sensitive to any change
    // the refused load might make, layer 0 included.
    t.m_layers[0].m_color = RGB(1, 2, 3);
    t.AddLayer()->m_strName = "old";
    t.m_nModified = 0;
    const std::vector<std::uint8_t> before = [&] {
      CArchive ar;
      t.Serialize(ar);
      return ar.GetBuffer();
    }();
    // At 10 pixels a centimetre, 5000 mm is 500 cm, or 5000 pixels: too wide for any layer.
    EXPECT_EQ(t.LoadLayerFile(dir.file("none.lay"), 10, kUnitCentimetre), FALSE);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].style & 0xF0u, static_cast<unsigned>(MB_ICONEXCLAMATION));
    CArchive ar;
    t.Serialize(ar);
    // Comparing the serialised bytes checks every field of every layer at once.
    EXPECT_EQ(ar.GetBuffer(), before);
    EXPECT_EQ(t.m_nModified, 0);
  }
}

TEST(LayerArchive, LayoutIsPinned) {
  CLayerList t;
  CLayer* l = t.AddLayer();
  // The fill, pen style and width are set to values other than the defaults, so their places in
  // the record are pinned.
  l->m_nFill = 6;
  l->m_nPenStyle = 2;
  l->m_nWidth = 3;
  CArchive out;
  t.Serialize(out);
  const char* kRecord =
      "02000000"
      "00000000 03000000 01000000 00000000 00000000 00ff0000 01 30"
      "01000000 01000000 03000000 06000000 02000000 ff000000 05 cdbcb2e331";  // "图层1" in code page 936
  // The buffers are compared as hex text, so a mismatch shows which bytes differ.
  EXPECT_EQ(Hex(out.GetBuffer()), Hex(FromHex(kRecord)));

  CLayerList back;
  CArchive in(FromHex(kRecord));
  // Reading the pinned record back gives the layer's name, fill and colour again.
  back.Serialize(in);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.m_layers[1].m_strName, "图层1");
  EXPECT_EQ(back.m_layers[1].m_nFill, 6);
  EXPECT_EQ(back.m_layers[1].m_color, RGB(255, 0, 0));
}

TEST(LayerArchive, LoadedTableAlwaysHasLayerZeroAndOneCurrent) {
  CLayerList t;
  {
    // A table read with no layers still gains layer "0", current and visible.
    CArchive empty(FromHex("00000000"));
    t.Serialize(empty);
  }
  ASSERT_EQ(t.GetCount(), 1);
  EXPECT_EQ(t.m_layers[0].m_strName, "0");
  EXPECT_TRUE(t.m_layers[0].IsCurrent() && t.m_layers[0].IsVisible());

  // Two current layers (one hidden), no layer "0", ID 0 taken.
  CLayerList src;
  // Clearing the list removes layer 0, so src holds only A and B.
  src.m_layers.clear();
  CLayer a, b;
  a.m_nID = 0;
  a.m_strName = "A";
  a.m_nFlags = CLayer::kCurrent;  // current but hidden
  b.m_nID = 1;
  b.m_strName = "B";
  b.m_nFlags = CLayer::kCurrent | CLayer::kVisible;
  src.m_layers = {a, b};
  CArchive out;
  src.Serialize(out);
  CArchive in(out.GetBuffer());
  // The loader adds layer "0" at the front with ID 2, because 0 and 1 are taken. It leaves exactly
  // one current layer, and that layer is visible.
  t.Serialize(in);
  ASSERT_EQ(t.GetCount(), 3);
  EXPECT_EQ(t.m_layers[0].m_strName, "0");
  EXPECT_EQ(t.m_layers[0].m_nID, 2);
  int current = 0;
  for (const CLayer& l : t.m_layers) current += l.IsCurrent() ? 1 : 0;
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(t.m_layers[1].IsCurrent() && t.m_layers[1].IsVisible());

  auto cut = out.GetBuffer();
  // Two bytes cut from the end make the read throw, and t keeps the three layers from the previous
  // load.
  cut.resize(cut.size() - 2);
  CArchive bad(cut);
  EXPECT_THROW(t.Serialize(bad), CArchiveException);
  EXPECT_EQ(t.GetCount(), 3);  // a damaged table changes nothing
}

}  // namespace
