// Every letter of a note reaches the exports. A DXF file keeps the
// characters code page 936 lacks (ñ, Ł, ⌀, an emoji) as CAD's escapes, and
// ezdxf and our reader read the file written back as ezdxf reads the file
// imported; shapefile and MIF tables go UTF-8 when a note needs it, which
// OGR reads; files that cannot carry a character (SDL, IGES's file name, the
// notes file) still get '?' but the user is told which texts lose which;
// the project file keeps them all.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/dxfexport.h"
#include "formats/igesexport.h"
#include "tests/formats/export_test_util.h"
#include "resources/messages_formats.h"
#include "resources/messages_model.h"
#include "tests/formats/import_test_util.h"

namespace {

using namespace qzn;
using importtest::ImportTest;

// The notes' texts and the layers' names of a DXF file as ezdxf reads them:
// "T" and plain_text() of each TEXT, then "L" and each layer's name but
// the two every drawing has. The written file is read by the recovering reader, which
// decodes the "\U+XXXX" escapes (into UTF-16 units: a surrogate pair is
// joined into its character here).
const char* kEzdxfTexts = R"PY(
import sys, ezdxf
from ezdxf import recover
def whole(s): return s.encode("utf-16", "surrogatepass").decode("utf-16")
doc = ezdxf.readfile(sys.argv[1]) if sys.argv[2] == "plain" else recover.readfile(sys.argv[1])[0]
for t in doc.modelspace().query("TEXT"):
    print("T " + whole(t.plain_text()))
for l in doc.layers:
    if l.dxf.name not in ("0", "Defpoints"):
        print("L " + whole(l.dxf.name))
)PY";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What our reader made of a file, in the oracle's form.
std::vector<std::string> OurTexts(const CQznDoc& d) {
  std::vector<std::string> lines;
  for (const CNote* n : d.m_notes) lines.push_back("T " + n->m_strText);
  for (const CLayer& l : d.m_layers.m_layers)
    if (l.m_strName != "0" && l.m_strName != "Defpoints") lines.push_back("L " + l.m_strName);
  return lines;
}

class ExportLetters : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    m_previousHook = SetExportOptionsHook(&options);
  }
  void TearDown() override {
    SetExportOptionsHook(m_previousHook);
    ImportTest::TearDown();
  }
  // The notes' texts of a file imported into a workspace of its own.
  std::vector<std::string> ReadBack(const std::string& path) {
    CQznDoc again;
    importtest::GiveImage(again);
    EXPECT_EQ(again.ImportVectors(path, 0), 1) << path;
    return importtest::NoteTexts(again.m_notes);
  }
  // Notes with letters code page 936 holds and letters it lacks.
  void AddNotes(CQznDoc& d, const std::vector<std::string>& texts) {
    d.m_extent = RECT{0, 0, 999, 799};
    int top = 10;
    for (const std::string& t : texts) {
      d.m_notes.AddNote(RECT{10, top, 300, top + 20}, t);
      top += 30;
    }
  }

  exporttest::ScriptedOptions options;

 private:
  IExportOptionsHook* m_previousHook = nullptr;
};

// intl.dxf (ñ, Ø, ⌀, Ω, ℃, an emoji, Zürich–Genève, beside Chinese),
// utf8-texts-outside-cp936.dxf (España, Ærø Ålesund, Łódź, H₂O, half-width
// katakana, an emoji) and diam.dxf (%%c, %%d, %%p in code page 936),
// imported and written back to DXF with a layer named in letters the code
// page lacks: ezdxf reads the file written back as it reads the original,
// and so does our reader, without a word to the user. The written file
// keeps every character as CAD's escape, an emoji as its surrogate pair,
// and a backslash that would start an escape as an escape of its own. A
// project saved and opened again reads as ezdxf reads the original too.
TEST_F(ExportLetters, DxfWrittenBackReadsAsEzdxfReadsTheOriginal) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  for (const char* file : {"intl.dxf", "utf8-texts-outside-cp936.dxf", "diam.dxf"}) {
    SCOPED_TRACE(file);
    const std::string original = qzntest::SourcePath(std::string("tests/fixtures/letters-in-notes/") + file);
    std::vector<std::string> want = Lines(importtest::RunOracle(dir, kEzdxfTexts, {original, "plain"}));
    CQznDoc d;
    importtest::GiveImage(d);
    ASSERT_EQ(d.ImportVectors(original, 0), 1) << ::testing::PrintToString(host.Texts());
    ASSERT_GE(d.m_notes.GetCount(), 2);
    EXPECT_EQ(OurTexts(d), want);
    // A layer and a note beyond what the file had.
    CLayer* layer = d.m_layers.AddLayer();
    layer->m_strName = "Łódź 图层 😀";
    d.m_notes.AddNote(RECT{10, 10, 200, 30}, "C:\\U+0041\\M+5B8F0 \\u+00f1 ñ")->m_nID =
        static_cast<std::int16_t>(layer->m_nID);
    want = OurTexts(d);

    // The project keeps every one of them too (方案另存为, then opened
    // again), where code page 936 left '?'.
    const std::string project = dir.file("labels.prj");
    ASSERT_EQ(d.SaveProject(project), 1);
    CQznDoc reopened;
    ASSERT_EQ(reopened.ReadProject(project), 1);
    EXPECT_EQ(OurTexts(reopened), want);

    const std::string back = dir.file("back.dxf");
    host.messages.clear();
    ASSERT_EQ(SaveVectorFile(d, back, kVectorDxf), 1);
    EXPECT_TRUE(host.Texts().empty()) << ::testing::PrintToString(host.Texts());
    const std::string stored = qzntest::ReadFileText(back);
    EXPECT_EQ(stored.find('?'), std::string::npos);
    EXPECT_NE(stored.find("\\U+0141\xA8\xAE" "d\\U+017A \xCD\xBC\xB2\xE3 \\U+D83D\\U+DE00"), std::string::npos);
    EXPECT_NE(stored.find("C:\\U+005CU+0041\\U+005CM+5B8F0 \\U+005Cu+00f1 \\U+00F1"), std::string::npos);
    EXPECT_EQ(Lines(importtest::RunOracle(dir, kEzdxfTexts, {back, "recover"})), want);

    CQznDoc again;
    importtest::GiveImage(again);
    ASSERT_EQ(again.ImportVectors(back, 0), 1);
    EXPECT_EQ(OurTexts(again), want);
  }
}

// A note with a letter code page 936 lacks makes the notes' table UTF-8,
// and the ".cpg" says so (the language byte says nothing): OGR reads every
// text, and a Chinese text as long as the code page's field held (25
// characters) stays whole. Without such a letter the table stays in code
// page 936.
TEST_F(ExportLetters, NoteShapefileGoesUtf8ForLettersTheCodePageLacks) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.ogr");
  std::string chinese;
  for (int i = 0; i < 25; ++i) chinese += "高";
  const std::vector<std::string> texts = {"España 地图", "😀 emoji ⌀20", chinese, "Łódź"};
  AddNotes(doc, texts);
  options.arcView = [](ArcViewExportOptions& o) { o.source = 2; };
  ASSERT_EQ(SaveVectorFile(doc, dir.file("notes.shp"), kVectorShape), 1);
  EXPECT_TRUE(host.Texts().empty());
  EXPECT_EQ(qzntest::ReadFileText(dir.file("notes.cpg")), "UTF-8");
  EXPECT_EQ(qzntest::ReadFileBytes(dir.file("notes.dbf"))[29], 0);
  const char* ogr = R"PY(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    print(f.GetField("ATTR").rstrip())
)PY";
  EXPECT_EQ(Lines(importtest::RunOracle(dir, ogr, {dir.file("notes.shp")})), texts);

  CQznDoc plain;
  AddNotes(plain, {"地图 Zürich"});
  ASSERT_EQ(SaveVectorFile(plain, dir.file("plain.shp"), kVectorShape), 1);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("plain.cpg")), "936");
}

// The same in MIF: Charset "UTF-8" when a note needs it, which OGR and our
// reader read (GDAL before 3.10 warns that it knows no converter for it and
// takes the bytes as they are, UTF-8).
TEST_F(ExportLetters, MifOfNotesGoesUtf8ForLettersTheCodePageLacks) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.ogr");
  const std::vector<std::string> texts = {"España 地图", "😀 emoji ⌀20", "Łódź"};
  AddNotes(doc, texts);
  ASSERT_EQ(SaveVectorFile(doc, dir.file("notes.mif"), kVectorMif), 1);
  EXPECT_TRUE(host.Texts().empty());
  EXPECT_NE(qzntest::ReadFileText(dir.file("notes.mif")).find("Charset \"UTF-8\"\r\n"), std::string::npos);
  const char* ogr = R"PY(
import sys, re
from osgeo import ogr, gdal
gdal.PushErrorHandler("CPLQuietErrorHandler")
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    print(re.search(r'LABEL\(t:"([^"]*)"', f.GetStyleString()).group(1))
)PY";
  EXPECT_EQ(Lines(importtest::RunOracle(dir, ogr, {dir.file("notes.mif")})), texts);
  EXPECT_EQ(ReadBack(dir.file("notes.mif")), texts);
}

// Notes with backslashes in MIF: a path (C:\temp\new 路径, which OGR once
// read with a line break for its "\n"), the labels of
// escape-edge-cases.dxf ("\U+" written literally, read by our DXF reader),
// characters whose second byte in code page 936 is a backslash (運, 誠) and
// random texts out of backslashes, "n", quotes, blanks, Chinese and ñ: OGR's
// MITAB reads every text as the note holds it (but a text with a quote:
// it takes the doubled quote MapInfo writes for none), and so does our
// reader. A text with such a character makes the file UTF-8.
TEST_F(ExportLetters, MifOfNotesKeepsBackslashesAsOgrReadsThem) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.ogr");
  CQznDoc fixture;
  importtest::GiveImage(fixture);
  ASSERT_EQ(fixture.ImportVectors(qzntest::SourcePath("tests/fixtures/letters-in-notes/escape-edge-cases.dxf"), 0), 1);
  std::vector<std::string> texts = {"C:\\temp\\new 路径", "end\\", "\\n", "\\\\n", "\\\\"};
  for (const CNote* n : fixture.m_notes) texts.push_back(n->m_strText);
  ASSERT_EQ(texts.size(), 14u);
  for (const std::string& t :
       importtest::RandomTexts(7, 200, {"\\", "\\", "n", "\"", " ", "高", "運", "誠", "a", "t", "ñ"}, 8))
    texts.push_back(t);
  AddNotes(doc, texts);
  ASSERT_EQ(SaveVectorFile(doc, dir.file("notes.mif"), kVectorMif), 1);
  EXPECT_TRUE(host.Texts().empty());
  const std::string mif = qzntest::ReadFileText(dir.file("notes.mif"));
  EXPECT_NE(mif.find("Charset \"UTF-8\"\r\n"), std::string::npos);
  EXPECT_NE(mif.find("TEXT \"C:\\\\\\\\temp\\\\\\\\new 路径\"\r\n"), std::string::npos);
  EXPECT_NE(mif.find("TEXT \"end\\\\\"\r\n"), std::string::npos);

  std::string expected;
  for (const std::string& t : texts) expected += t + "\n";
  qzntest::WriteFileText(dir.file("want.txt"), expected);
  const char* ogr = R"PY(
import sys
from osgeo import ogr, gdal
gdal.PushErrorHandler("CPLQuietErrorHandler")
want = open(sys.argv[2], encoding="utf-8").read().split("\n")[:-1]
# The label's text runs from t:" to the ",a: that follows it, its quotes
# written as \"; an empty text has no label.
got = []
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayer(0):
    s = f.GetStyleString() or 'LABEL(t:"",a:'
    got.append(s[s.index('LABEL(t:"') + 9:s.rindex('",a:')].replace('\\"', '"'))
assert len(got) == len(want), (len(got), len(want))
for g, w in zip(got, want):
    if g != w and '"' not in w: print("OGR %r for %r" % (g, w))
print("read")
)PY";
  EXPECT_EQ(importtest::RunOracle(dir, ogr, {dir.file("notes.mif"), dir.file("want.txt")}), "read\n");
  EXPECT_EQ(ReadBack(dir.file("notes.mif")), texts);

  // One such character alone makes the file UTF-8; without any it stays in
  // the Chinese code page.
  for (const char* charset : {"UTF-8", "WindowsSimpChinese"}) {
    const std::string text = charset[0] == 'U' ? "運" : "C:\\temp\\new 路径";
    CQznDoc one;
    AddNotes(one, {text});
    ASSERT_EQ(SaveVectorFile(one, dir.file("one.mif"), kVectorMif), 1);
    EXPECT_NE(qzntest::ReadFileText(dir.file("one.mif")).find("Charset \"" + std::string(charset) + "\"\r\n"),
              std::string::npos);
    qzntest::WriteFileText(dir.file("one.txt"), text + "\n");
    EXPECT_EQ(importtest::RunOracle(dir, ogr, {dir.file("one.mif"), dir.file("one.txt")}), "read\n");
    EXPECT_EQ(ReadBack(dir.file("one.mif")), std::vector<std::string>{text});
  }
}

// long-labels.dxf (labels of 31 to 80 characters, Chinese, ñ and emoji)
// in a shapefile of notes: the table's text field is as wide as its
// longest label needs, so OGR and pyshp read every label whole, where
// labels over 25 Chinese characters were cut without a word. A label over
// the 254 bytes a field can hold is cut there, and the user is told.
TEST_F(ExportLetters, NoteShapefileKeepsLongLabelsWhole) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.ogr", "shapefile");
  importtest::GiveImage(doc);
  ASSERT_EQ(doc.ImportVectors(qzntest::SourcePath("tests/fixtures/letters-in-notes/long-labels.dxf"), 0), 1);
  std::vector<std::string> texts;
  for (const CNote* n : doc.m_notes) texts.push_back(n->m_strText);
  ASSERT_EQ(texts.size(), 5u);
  std::string longest = "ñ";
  for (int i = 0; i < 90; ++i) longest += "汉";  // 272 bytes in UTF-8
  doc.m_notes.AddNote(RECT{10, 500, 300, 520}, longest);
  options.arcView = [](ArcViewExportOptions& o) { o.source = 2; };
  host.messages.clear();
  ASSERT_EQ(SaveVectorFile(doc, dir.file("labels.shp"), kVectorShape), 1);
  EXPECT_EQ(qzntest::ReadFileText(dir.file("labels.cpg")), "UTF-8");
  const std::string kept = longest.substr(0, 2 + 84 * 3);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{FormatC(res::text::kShapeNotesCutFormat, 254) + "\n“" + longest +
                                                   "”: " + longest.substr(kept.size())});
  const char* oracle = R"PY(
import sys, shapefile
from osgeo import ogr
r = shapefile.Reader(sys.argv[1], encoding="utf-8")
print([f[2] for f in r.fields if f[0] == "ATTR"][0])
ds = ogr.Open(sys.argv[1])
gdal = [f.GetField("ATTR") for f in ds.GetLayer(0)]
pyshp = [rec["ATTR"] for rec in r.records()]
assert gdal == pyshp, (gdal, pyshp)
for t in pyshp: print(t)
)PY";
  texts.push_back(kept);
  EXPECT_EQ(Lines(importtest::RunOracle(dir, oracle, {dir.file("labels.shp")})), [&] {
    std::vector<std::string> want = {"254"};
    want.insert(want.end(), texts.begin(), texts.end());
    return want;
  }());
}

// Random labels of 1 to 200 pieces out of Chinese, ASCII and, in the second
// set, ñ (which makes the table UTF-8): pyshp and OGR read each label whole,
// or cut before the character that would pass the 254 bytes a field holds
// in the table's code page, as Python cuts it; the field is as wide as the
// longest label needs (at least 50 bytes, 75 in UTF-8); the user hears of
// each label cut.
TEST_F(ExportLetters, NoteShapefileOfRandomLabelsHoldsEachAsFarAsAFieldCan) {
  QZN_REQUIRE_PYTHON_MODULES("osgeo.ogr", "shapefile");
  const char* oracle = R"PY(
import sys, shapefile
from osgeo import ogr
want = open(sys.argv[2], encoding="utf-8").read().split("\n")[:-1]
code = {"936": "cp936", "UTF-8": "utf-8"}[open(sys.argv[1][:-3] + "cpg").read()]
def cut(t):
    kept = b""
    for c in t:
        if len(kept) + len(c.encode(code)) > 254: break
        kept += c.encode(code)
    return kept.decode(code)
r = shapefile.Reader(sys.argv[1], encoding=code)
width = [f[2] for f in r.fields if f[0] == "ATTR"][0]
longest = max(len(t.encode(code)) for t in want)
assert width == min(254, max(longest, 50 if code == "cp936" else 75)), (width, longest)
ds = ogr.Open(sys.argv[1])
gdal = [f.GetField("ATTR") for f in ds.GetLayer(0)]
pyshp = [rec["ATTR"] for rec in r.records()]
assert gdal == pyshp == [cut(t) for t in want]
print(code, sum(cut(t) != t for t in want))
)PY";
  options.arcView = [](ArcViewExportOptions& o) { o.source = 2; };
  for (const bool utf8 : {false, true}) {
    std::vector<std::string> alphabet = {"高", "程", "高", "a", "7", "-"};
    if (utf8) alphabet.push_back("ñ");
    const std::vector<std::string> texts = importtest::RandomTexts(utf8 ? 12 : 11, 40, alphabet, 200);
    CQznDoc d;
    AddNotes(d, texts);
    host.messages.clear();
    ASSERT_EQ(SaveVectorFile(d, dir.file("random.shp"), kVectorShape), 1);
    std::string want;
    for (const std::string& t : texts) want += t + "\n";
    qzntest::WriteFileText(dir.file("want.txt"), want);
    std::istringstream read(importtest::RunOracle(dir, oracle, {dir.file("random.shp"), dir.file("want.txt")}));
    std::string code;
    int cut = -1;
    read >> code >> cut;
    EXPECT_EQ(code, utf8 ? "utf-8" : "cp936");
    ASSERT_GT(cut, 0);
    ASSERT_EQ(host.Texts().size(), 1u);
    const std::string message = host.Texts()[0];
    std::size_t lines = 0;
    for (std::size_t at = message.find("\n“"); at != std::string::npos; at = message.find("\n“", at + 1)) ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(std::min(cut, 10)));
  }
}

// SDL, the name in IGES's Global section and the notes file have no way to
// carry a character code page 936 lacks: the file is written with '?' for
// it, and the user is told which texts lose which characters (the first
// ten texts, then how many more).
TEST_F(ExportLetters, FilesThatCannotCarryALetterSayWhichTextsLoseWhich) {
  std::vector<std::string> texts = {"España", "地图 100°C", "😀 emoji ñ ⌀"};
  for (int i = 0; i < 10; ++i) texts.push_back("Łódź " + std::to_string(i));
  AddNotes(doc, texts);
  const std::string lines =
      "\n“España”: ñ\n“😀 emoji ñ ⌀”: 😀 ñ ⌀\n“Łódź 0”: Ł ź\n“Łódź 1”: Ł ź\n“Łódź 2”: Ł ź\n“Łódź 3”: Ł ź"
      "\n“Łódź 4”: Ł ź\n“Łódź 5”: Ł ź\n“Łódź 6”: Ł ź\n“Łódź 7”: Ł ź\n另有 2 个也是这样。";

  ASSERT_EQ(SaveVectorFile(doc, dir.file("notes.sdl"), kVectorSdl), 1);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{std::string(res::text::kSdlLosesCharacters) + lines});
  EXPECT_NE(qzntest::ReadFileText(dir.file("notes.sdl")).find("M, \"Espa?a\""), std::string::npos);

  host.messages.clear();
  ASSERT_EQ(doc.m_notes.SaveFile(dir.file("notes.nts")), 1);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{std::string(res::text::kNoteFileLosesCharacters) + lines});

  CChain* c = doc.m_lines.NewChain();
  c->AddPoint(1.0f, 2.0f);
  c->AddPoint(30.0f, 40.0f);
  host.messages.clear();
  ASSERT_EQ(SaveVectorFile(doc, dir.file("Łódź 图.igs"), kVectorIges), 1);
  EXPECT_EQ(host.Texts(),
            std::vector<std::string>{std::string(res::text::kIgesLosesCharacters) + "\n“Łódź 图.igs”: Ł ź"});

  // Texts the code page holds say nothing.
  CQznDoc plain;
  AddNotes(plain, {"地图 100°C ±0.5"});
  host.messages.clear();
  ASSERT_EQ(SaveVectorFile(plain, dir.file("plain.sdl"), kVectorSdl), 1);
  ASSERT_EQ(plain.m_notes.SaveFile(dir.file("plain.nts")), 1);
  EXPECT_TRUE(host.Texts().empty());
}

}  // namespace
