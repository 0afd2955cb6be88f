// The project file: a workspace with every kind of data saved byte for byte
// as laid out by hand and reloaded equal; an independent Python reader;
// older versions; more objects than the archive's 15-bit indexes; the .pbk
// backup and failed saves; damaged files that leave the workspace alone;
// images named with Windows paths.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "app/projectfile.h"
#include "app/qzndoc.h"
#include "platform/host.h"
#include "platform/textfile.h"
#include "raster/imagefile.h"
#include "tests/app/project_test_util.h"
#include "tests/app/qzndoc_test_util.h"
#include "tests/support/testutil.h"

using namespace qzn;

using projfix::Bytes;
using qzntest::TempDir;
namespace fs = std::filesystem;

namespace {

std::string Gbk(const char* hex) {
  const std::vector<std::uint8_t> b = qzntest::FromHex(hex);
  return std::string(b.begin(), b.end());
}

// Everything a workspace stores, as bytes: two workspaces are equal when
// they store the same.
std::vector<std::uint8_t> Stored(CQznDoc& doc) {
  CArchive ar;
  doc.Serialize(ar);
  return ar.GetBuffer();
}

// A refusal of a damaged project that says where reading stopped and why,
// or which number no workspace can hold: more than "invalid file".
bool NamesItsCause(const std::string& text) {
  const std::string invalid = "错误: 无效的方案文件。";
  return text.rfind(invalid, 0) == 0 && text.size() > invalid.size() + 10;
}

std::ptrdiff_t FileCount(const TempDir& dir) {
  return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
}

// Items 1 to 7 of the layout, for a version given.
void Head(Bytes& x, int version, const std::string& project = "") {
  x.rect(0, 0, 99, 79).rect(5, 6, 50, 60).i32(version).f32(1.5f).i32(180 + 20 * 65536);
  x.str("out.gen").str("").str("").str("/maps/" + Gbk("cdbc") + "1.tif").str(project);
  for (int i = 0; i < 4; ++i) x.str("");
  x.u16(0xFFFF);
}

// The member sets of FillEveryKind, as the layout gives them.
void MemberSets(Bytes& x) {
  using projfix::LineListTail;
  using projfix::LineRecord;
  // Lines: class CChain is index 1, the lines 2 and 3.
  x.u16(2).newClass("CChain");
  LineRecord(x, RECT{0, 1, 5, 6}, 100.0f, 1, {{1, 2}, {3, 4}});
  x.u16(0x8001);
  LineRecord(x, RECT{9, 9, 21, 21}, 0.5f, 2, {{10, 10}, {20, 10}, {20, 20}});
  LineListTail(x, 5.0f, {{100, 200, RGB(0, 0, 255)}});
  // Points.
  x.i32(99999992).f32(0).f32(0).u16(0).u16(7).i32(RGB(255, 0, 0)).u16(0).i32(0);
  x.u16(1111).u32(2).u32(0).u32(0).u32(RGB(255, 0, 0)).u32(1).u32(9).u32(RGB(9, 9, 9));
  x.i32(1).u16(5).f32(321.0f).i32(RGB(1, 2, 3)).i32(1).f32(11.5f).f32(12.5f);
  // Control points: class 4, points 5 and 6.
  x.u16(2).newClass("CControlPt").f64(0).f64(0).f64(500000.0).f64(4000000.5);
  x.u16(0x8004).f64(10).f64(20).f64(500001.0).f64(3999999.5);
  // Text blocks, the first continued by the second; cross marks.
  x.i32(RGB(255, 0, 0)).i32(1).str("").i32(2);
  x.i32(0).rect(10, 40, 20, 52).u16(1).i32(-1).rect(22, 40, 31, 52).u16(0);
  x.i32(0xFA0000).i32(1).str("").i32(1).i32(0).rect(70, 70, 76, 76).u16(0);
  // Characters: class 7, signature 8.
  x.u16(1).newClass("CChar").u16('7').i32(2).i32(2).u8(0).u8(1).u8(1).u8(0);
  x.i32(2).i32(2).str("").str(Gbk("cafdd7d6"));
  // Notes: class 9, note 10.
  x.u16(1).newClass("CNote").rect(10, 40, 31, 52).str(Gbk("b8dfb3cc203137")).u32(1 | (30u << 16));
  x.i32(RGB(0, 0, 255)).str("").u16(0);
  // World file.
  x.i32(3).f64(2.5).f64(0).f64(500000.0).f64(0).f64(-2.5).f64(4000000.0);
  // Hidden lines (line 11), hidden points, hidden notes (note 12).
  x.u16(1).u16(0x8001);
  LineRecord(x, RECT{29, 29, 41, 36}, 7.0f, 2, {{30, 30}, {40, 35}});
  LineListTail(x, 0.0f, {});
  x.i32(99999992).f32(0).f32(0).u16(0).u16(7).i32(RGB(255, 0, 0)).u16(0).i32(0);
  x.u16(1111).u32(1).u32(0).u32(0).u32(RGB(255, 0, 0));
  x.i32(1).u16(7).f32(-2.0f).i32(RGB(4, 5, 6)).i32(2).f32(60.0f).f32(61.0f);
  x.u16(1).u16(0x8009).rect(1, 1, 9, 9).str("x").u32(2).i32(RGB(0, 0, 255)).str("").u16(0);
  // Layers: "0" visible and current, 道路 visible, 水系 hidden.
  x.u32(3);
  x.i32(0).i32(3).i32(1).i32(0).i32(0).u32(RGB(0, 255, 0)).str("0");
  x.i32(1).i32(1).i32(1).i32(0).i32(0).u32(RGB(200, 0, 0)).str(Gbk("b5c0c2b7"));
  x.i32(2).i32(0).i32(1).i32(0).i32(0).u32(RGB(0, 0, 200)).str(Gbk("cbaecfb5"));
}

void IdTables(Bytes& x) {
  x.u16(1111).u32(1).u32(100).u32(200).u32(RGB(0, 0, 255));
  x.u16(1111).u32(2).u32(0).u32(0).u32(RGB(255, 0, 0)).u32(1).u32(9).u32(RGB(9, 9, 9));
}

void FillDoc(CQznDoc& doc) {
  projfix::FillEveryKind(doc);
  doc.m_layers.GetAt(1).m_color = RGB(200, 0, 0);
  doc.m_layers.GetAt(2).m_color = RGB(0, 0, 200);
  // A label read from a CAD file: right and top justified, upside down.
  CNote* n = doc.m_notes.GetHead();
  n->m_nAlignH = 2;
  n->m_nAlignV = 3;
  n->m_nMirror = 4;
}

// Items 10 to 13 as FillEveryKind has them (version 5 on).
void ItemsAfterTheSets(Bytes& x, int version) {
  IdTables(x);
  if (version >= 6) x.i32(4).i32(2).i32(3).i32(4).i32(25);
  if (version >= 7) x.i32(0);
  if (version >= 8) x.i32(1000).u16(1).f32(200).f32(3).f32(30).f32(4).f32(20).f32(5);
}

std::vector<std::uint8_t> CurrentVersionBytes(const std::string& project = "") {
  Bytes x;
  Head(x, 9, project);
  x.i32(300).i32(40);
  MemberSets(x);
  ItemsAfterTheSets(x, 9);
  // The notes' placements: the shown note's, the hidden one's.
  x.u32(1).u32(2 | 3 << 8 | 4 << 16).u32(1).u32(0);
  return x.b;
}

}  // namespace

TEST(ProjectFile, EveryKindOfDataSavesAsLaidOutAndReloadsEqual) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  CQznDoc doc;
  FillDoc(doc);
  const std::string path = dir.file("sheet.prj");
  ASSERT_EQ(doc.SaveProject(path), 1);
  EXPECT_EQ(doc.m_paths[CQznDoc::kPathProject], path);
  EXPECT_FALSE(doc.IsDataModified());
  EXPECT_EQ(doc.m_nVersion, 3);

  // The project path is stored too.
  const std::vector<std::uint8_t> expected = CurrentVersionBytes(path);
  const std::vector<std::uint8_t> actual = qzntest::ReadFileBytes(path);
  ASSERT_EQ(qzntest::Hex(actual), qzntest::Hex(expected));

  CQznDoc back;
  ASSERT_EQ(back.ReadProject(path), 1);
  EXPECT_TRUE(svc.messages.empty());
  EXPECT_EQ(Stored(back), Stored(doc));
  EXPECT_FALSE(back.IsDataModified());
  EXPECT_EQ(back.m_nSpareWord, 65535);
  EXPECT_EQ(back.m_lines.GetCount(), 2);
  EXPECT_EQ(back.m_hiddenLines.GetCount(), 1);
  EXPECT_EQ(back.m_textBlocks.GetHead()->m_pNext, back.m_textBlocks.GetTail());
  EXPECT_EQ(back.m_chars.GetHead()->m_nCode, '7');
  EXPECT_EQ(back.m_notes.GetHead()->m_strText, "高程 17");
  EXPECT_EQ(back.m_paths[CQznDoc::kPathImage], "/maps/图1.tif");
  EXPECT_EQ(back.m_layers.GetCount(), 3);
  EXPECT_EQ(back.m_lineTool.autoTrace, 2);
  EXPECT_EQ(back.m_lineTool.snap, 3);
  EXPECT_EQ(back.m_lineTool.snapToEndPoints, 4);
  EXPECT_EQ(back.m_lineTool.snapDistance, 25);
  EXPECT_EQ(back.m_nDecimalIDs, 0);
  EXPECT_EQ(back.m_colorClasses.GetSize(), 1);

  // Saving and loading again changes nothing: the ID colour tables, stored
  // twice, do not grow.
  const std::string again = dir.file("again.prj");
  ASSERT_EQ(back.SaveProject(again), 1);
  CQznDoc third;
  ASSERT_EQ(third.ReadProject(again), 1);
  EXPECT_EQ(third.m_lines.m_idColors.GetCount(), 1);
  EXPECT_EQ(third.m_points.m_idColors.GetCount(), 2);
  EXPECT_EQ(third.m_hiddenPoints.m_idColors.GetCount(), 1);
}

TEST(ProjectFile, PythonReaderWrittenFromTheLayoutParsesASavedProject) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"json"}), "python3")
  TempDir dir;
  CQznDoc doc;
  FillDoc(doc);
  // Enough lines for the archive's big-index escape.
  for (int i = 0; i < 33000; ++i)
    projfix::AddLine(doc.m_hiddenLines, 1, static_cast<float>(i), {{0, 0}, {1, 1}}, RECT{0, 0, 2, 2});
  // A class first met beyond the escape.
  CNote* late = doc.m_hiddenNotes.AddNote(RECT{2, 2, 3, 3}, "末");
  late->m_nID = 1;
  const std::string path = dir.file("py.prj");
  ASSERT_EQ(doc.SaveProject(path), 1);

  std::string out;
  ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " " + qzntest::SourcePath("tests/app/read_project.py") + " " + path,
                                &out),
            0)
      << out;
  std::istringstream in(out);
  std::string key, value;
  std::map<std::string, std::string> got;
  while (in >> key && std::getline(in, value)) got[key] = value.substr(value.empty() ? 0 : 1);
  EXPECT_EQ(got["version"], "9");
  EXPECT_EQ(got["extent"], "0 0 99 79");
  EXPECT_EQ(got["threshold"], "20 180");
  EXPECT_EQ(got["image"], "/maps/图1.tif");
  EXPECT_EQ(got["lines"], "2");
  EXPECT_EQ(got["line_points"], "5");
  EXPECT_EQ(got["points"], "1");
  EXPECT_EQ(got["control_points"], "2");
  EXPECT_EQ(got["text_blocks"], "2");
  EXPECT_EQ(got["cross_marks"], "1");
  EXPECT_EQ(got["chars"], "7");
  EXPECT_EQ(got["notes"], "高程 17");
  EXPECT_EQ(got["world"], "2.5 0 500000 0 -2.5 4e+06");
  EXPECT_EQ(got["hidden_lines"], "33001");
  EXPECT_EQ(got["hidden_points"], "1");
  EXPECT_EQ(got["hidden_notes"], "x|末");
  EXPECT_EQ(got["layers"], "0|道路|水系");
  EXPECT_EQ(got["line_tool"], "4 2 3 4 25");
  EXPECT_EQ(got["decimal_ids"], "0");
  EXPECT_EQ(got["color_classes"], "1");
  EXPECT_EQ(got["note_placements"], "2 3 4");
  EXPECT_EQ(got["hidden_note_placements"], "0 0 0|0 0 0");
  EXPECT_EQ(got["bytes_left"], "0");

  // And it all loads back.
  CQznDoc back;
  ASSERT_EQ(back.ReadProject(path), 1);
  EXPECT_EQ(back.m_hiddenLines.GetCount(), 33001);
  ASSERT_EQ(back.m_hiddenNotes.GetCount(), 2);
  EXPECT_EQ(back.m_hiddenNotes.GetTail()->m_strText, "末");
  EXPECT_EQ(Stored(back), Stored(doc));
}

TEST(ProjectFile, OlderVersionsLoadWhatTheyHaveAndKeepDefaultsForTheRest) {
  TempDir dir;
  struct Case {
    int version;
    bool display, sets, idTables, tool, decimals, classes;
  };
  const Case cases[] = {
      {2, false, false, false, false, false, false}, {3, false, true, false, false, false, false},
      {4, true, true, false, false, false, false},   {5, true, true, true, false, false, false},
      {6, true, true, true, true, false, false},     {7, true, true, true, true, true, false},
      {8, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    CScriptedHost svc;
    CHostScope scope(&svc);
    Bytes x;
    Head(x, c.version);
    if (c.display) x.i32(300).i32(40);
    if (c.sets) MemberSets(x);
    if (c.idTables) IdTables(x);
    // The third setting's first copy differs: the later one is kept.
    if (c.tool) x.i32(99).i32(2).i32(3).i32(4).i32(25);
    if (c.decimals) x.i32(0);
    if (c.classes) x.i32(1000).u16(1).f32(200).f32(3).f32(30).f32(4).f32(20).f32(5);
    const std::string path = dir.file("v" + std::to_string(c.version) + ".prj");
    qzntest::WriteFileBytes(path, x.b);

    CQznDoc doc;
    ASSERT_EQ(doc.ReadProject(path), 1) << c.version;
    EXPECT_EQ(svc.messages.size(), c.version < 3 ? 1u : 0u) << c.version;
    if (c.version < 3) {
      EXPECT_EQ(svc.messages[0].text, "这是一个旧版本的文件。一些数据可能不能载入。");
    }
    EXPECT_EQ(doc.m_nThreshHigh, 180);
    EXPECT_EQ(doc.m_nThreshLow, 20);
    EXPECT_EQ(doc.m_nSpareWord, 65535);
    EXPECT_EQ(doc.m_nVersion, 3);
    EXPECT_EQ(doc.m_paths[CQznDoc::kPathImage], "/maps/图1.tif");
    EXPECT_EQ(doc.m_display.nodeColor, c.display ? 300u : 250u) << c.version;
    EXPECT_EQ(doc.m_lines.GetCount(), c.sets ? 2 : 0) << c.version;
    EXPECT_EQ(doc.m_layers.GetCount(), c.sets ? 3 : 1) << c.version;
    EXPECT_EQ(doc.m_lines.m_idColors.GetCount(), c.sets ? 1 : 0) << c.version;
    EXPECT_EQ(doc.m_lineTool.autoTrace, c.tool ? 2 : 1) << c.version;
    EXPECT_EQ(doc.m_lineTool.snapToEndPoints, c.tool ? 4 : 0) << c.version;
    EXPECT_EQ(doc.m_lineTool.snapDistance, c.tool ? 25 : 20) << c.version;
    EXPECT_EQ(doc.m_nDecimalIDs, c.decimals ? 0 : 1) << c.version;
    EXPECT_EQ(doc.m_colorClasses.GetSize(), c.classes ? 1 : 0) << c.version;
    // Notes of files before the placements are plain labels.
    for (const CNote* n : doc.m_notes) EXPECT_EQ(n->m_nAlignH | n->m_nAlignV | n->m_nMirror, 0) << c.version;
  }
}

// The threshold word: 0 is no pair, as in every older file; a pair is the
// word it always was; a pair of 0 and 0 that is set (ink of grey 0 alone)
// has a word of its own and comes back set.
TEST(ProjectFile, TheThresholdWordKeepsWhetherAPairIsSet) {
  TempDir dir;
  const struct {
    bool set;
    int low, high;
    std::uint32_t word;
  } cases[] = {
      {false, 0, 0, 0u},
      {true, 20, 180, 180u + 20u * 65536u},
      {true, 0, 0, 0x80000000u},
      {true, 1, 0, 65536u},  // the empty range of a sheet of one grey level
      {true, 0, 255, 255u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high) + (c.set ? " set" : " none"));
    CQznDoc doc;
    if (c.set) doc.SetThreshold(c.low, c.high);
    const std::string path = dir.file("t.prj");
    ASSERT_EQ(doc.SaveProject(path), 1);
    const std::vector<std::uint8_t> bytes = qzntest::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 44u);
    const std::uint32_t word = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | static_cast<std::uint32_t>(bytes[43]) << 24;
    EXPECT_EQ(word, c.word);
    CQznDoc back;
    ASSERT_EQ(back.ReadProject(path), 1);
    EXPECT_EQ(back.HasThreshold(), c.set);
    EXPECT_EQ(std::make_pair(back.m_nThreshLow, back.m_nThreshHigh), std::make_pair(c.low, c.high));
  }
}

TEST(ProjectFile, LoadingFixesLayerIdsAndDropsLinesWithoutTwoVertices) {
  TempDir dir;
  CQznDoc doc;
  FillDoc(doc);
  doc.m_layers.GetAt(2).m_nID = 1;  // a repeated ID
  projfix::AddLine(doc.m_lines, 0, 1.0f, {{5, 5}}, RECT{4, 4, 6, 6});
  doc.m_lines.NewChain();
  const std::string path = dir.file("fix.prj");
  ASSERT_EQ(doc.SaveProject(path), 1);
  CQznDoc back;
  ASSERT_EQ(back.ReadProject(path), 1);
  EXPECT_EQ(back.m_lines.GetCount(), 2);
  EXPECT_NE(back.m_layers.GetAt(2).m_nID, back.m_layers.GetAt(1).m_nID);
  EXPECT_FALSE(back.IsDataModified());
}

TEST(ProjectFile, SavingKeepsThePreviousFileAsTheOnlyBackup) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  const std::string path = dir.file("keep.prj");
  const std::string pbk = dir.file("keep.pbk");
  CQznDoc doc;
  FillDoc(doc);
  ASSERT_EQ(doc.SaveProject(path), 1);
  EXPECT_FALSE(fs::exists(pbk)) << "nothing to keep the first time";
  const auto first = qzntest::ReadFileBytes(path);
  doc.m_nDecimalIDs = 1;
  ASSERT_EQ(doc.SaveProject(std::string()), 1) << "the stored project path";
  const auto second = qzntest::ReadFileBytes(path);
  EXPECT_EQ(qzntest::ReadFileBytes(pbk), first);
  doc.m_nDecimalIDs = 0;
  ASSERT_EQ(doc.SaveProject(path), 1);
  EXPECT_EQ(qzntest::ReadFileBytes(pbk), second);
  EXPECT_EQ(qzntest::ReadFileBytes(path), first);
  EXPECT_EQ(FileCount(dir), 2) << "no temporary file is left behind";

  // A project saved under the backup's own name: the new project stays; the
  // backup of the old one would land on it.
  const std::string named = dir.file("named.pbk");
  ASSERT_EQ(doc.SaveProject(named), 1);
  doc.m_nDecimalIDs = 1;
  ASSERT_EQ(doc.SaveProject(named), 1);
  CQznDoc reread;
  ASSERT_EQ(reread.ReadProject(named), 1);
  EXPECT_EQ(reread.m_nDecimalIDs, 1);
  fs::remove(named);

  // No path at all: nothing to save to.
  CQznDoc fresh;
  EXPECT_EQ(fresh.SaveProject(std::string()), 0);
  EXPECT_EQ(fresh.ReadProject(std::string()), 0);

  // BackupProjectFile on its own keeps a copy and leaves the project.
  ASSERT_EQ(doc.BackupProjectFile(path), 1);
  EXPECT_EQ(qzntest::ReadFileBytes(pbk), first);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(doc.BackupProjectFile(dir.file("none.prj")), 1);

  // A project reached through a symbolic link: the link stays, the file it
  // points to takes the new project, the backup holds the old one.
  fs::create_directories(dir.file("real"));
  fs::copy_file(path, dir.file("real/sheet.prj"));
  fs::create_symlink(dir.file("real/sheet.prj"), dir.file("link.prj"));
  doc.m_nDecimalIDs = 1;
  ASSERT_EQ(doc.SaveProject(dir.file("link.prj")), 1);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.prj")));
  EXPECT_EQ(qzntest::ReadFileBytes(dir.file("link.pbk")), first);
  EXPECT_NE(qzntest::ReadFileBytes(dir.file("real/sheet.prj")), first);
  EXPECT_TRUE(svc.messages.empty());
}

TEST(ProjectFile, AFailedSaveLeavesProjectAndBackupAlone) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  const std::string path = dir.file("safe.prj");
  const std::string pbk = dir.file("safe.pbk");
  CQznDoc doc;
  FillDoc(doc);
  ASSERT_EQ(doc.SaveProject(path), 1);
  ASSERT_EQ(doc.SaveProject(path), 1);
  const auto project = qzntest::ReadFileBytes(path);
  const auto backup = qzntest::ReadFileBytes(pbk);

  // A write error half way: the file size limit stops the temporary file.
  for (int i = 0; i < 2000; ++i) projfix::AddLine(doc.m_lines, 1, 1.0f, {{0, 0}, {9, 9}}, RECT{0, 0, 10, 10});
  doc.m_lines.m_nModified = 1;
  doc.m_notes.m_nModified = 1;
  doc.m_nSettingsModified = 1;  // say, the image saved under a name the project does not hold yet
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int saved = doc.SaveProject(path);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(saved, 0);
  ASSERT_FALSE(svc.messages.empty());
  EXPECT_EQ(svc.messages.back().text, "不能保存方案。");
  EXPECT_EQ(qzntest::ReadFileBytes(path), project);
  EXPECT_EQ(qzntest::ReadFileBytes(pbk), backup);
  // Nothing was saved, so the changes still count as unsaved.
  EXPECT_EQ(doc.m_lines.m_nModified, 1);
  EXPECT_EQ(doc.m_notes.m_nModified, 1);
  EXPECT_EQ(doc.m_nSettingsModified, 1);

  // A target that cannot be a file.
  svc.messages.clear();
  fs::create_directories(dir.file("folder.prj"));
  EXPECT_EQ(doc.SaveProject(dir.file("folder.prj")), 0);
  ASSERT_EQ(svc.messages.size(), 1u);
  EXPECT_EQ(svc.messages[0].text, "不能保存方案。");
  EXPECT_TRUE(doc.IsDataModified());

  EXPECT_EQ(FileCount(dir), 3) << "no temporary file is left behind";
}

// A save writes only what the reader takes. Vertices far beyond the image
// (x = 2.2e9, 3e38) are held by the workspace and open again; a project
// saved by the program with one (the user's report) opens. A number no
// project can hold (NaN, an ID a transform made infinite, an extent wider
// than the int range) refuses the save before anything is written, naming
// the line or point: the old project and its backup stay, the changes stay
// unsaved. It used to save with success a file that then never opened.
TEST(ProjectFile, WhatASaveWritesOpensAgain) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  CQznDoc reported;
  ASSERT_EQ(reported.ReadProject(qzntest::SourcePath("tests/fixtures/damaged/readers/prj/line-vertex-x-2.2e9-as-saved.prj")),
            1);
  ASSERT_EQ(reported.m_lines.GetCount(), 1);
  EXPECT_EQ(reported.m_lines.GetHead()->GetPoint(1), CFPoint(2.2e9f, 6.0f));

  CQznDoc far;
  FillDoc(far);
  projfix::AddLine(far.m_lines, 0, 4.0f, {CFPoint(1.0f, 1.0f), CFPoint(2.2e9f, 6.0f), CFPoint(-3e38f, 3e38f)}, RECT{});
  projfix::AddLine(far.m_hiddenLines, 2, 5.0f, {CFPoint(3e38f, -2.2e9f), CFPoint(0.0f, 0.0f)}, RECT{});
  far.m_points.AddPoint(3e38f, -3e38f, 1.0f, 4, 0);
  far.m_hiddenPoints.AddPoint(-2.2e9f, 2.2e9f, 1.0f, 4, 0);
  const std::string path = dir.file("far.prj");
  ASSERT_EQ(far.SaveProject(path), 1);
  CQznDoc back;
  ASSERT_EQ(back.ReadProject(path), 1);
  EXPECT_EQ(Stored(back), Stored(far));
  EXPECT_TRUE(svc.messages.empty());

  ASSERT_EQ(far.SaveProject(path), 1);
  const auto saved = qzntest::ReadFileBytes(path);
  const auto backup = qzntest::ReadFileBytes(dir.file("far.pbk"));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(CQznDoc&)> damage;
    std::string reason;
  } cases[] = {
      {"a vertex that is not a number",
       [&](CQznDoc& d) { d.m_lines.GetTail()->m_points[1].x = nan; },
       "第 3 条线 (ID 4) 的第 2 个顶点 (nan, 6) 不是有限的数"},
      {"IDs a transform made infinite",
       [](CQznDoc& d) { d.TransformIDs(1e38f, 0.0f, 1, 0); },
       "第 1 条线的 ID inf 不是有限的数"},
      {"point values a transform made infinite",
       [](CQznDoc& d) { d.TransformIDs(1e38f, 0.0f, 0, 1); },
       "第 1 个点 (11.5, 12.5, 值 inf) 的坐标或值不是有限的数"},
      {"a hidden line's vertex",
       [&](CQznDoc& d) { d.m_hiddenLines.GetTail()->m_points[0].y = -std::numeric_limits<float>::infinity(); },
       "隐藏图层上的第 2 条线 (ID 5) 的第 1 个顶点 (3e+38, -inf) 不是有限的数"},
      {"an extent typed wider than the int range",
       [](CQznDoc& d) { ASSERT_EQ(d.SetExtent(RECT{-2000000000, 0, 2000000000, 10}), 1); },
       "工作区范围 (-2000000000, 0, 2000000000, 10) 的宽或高超出了整数范围"},
      {"the ID for new lines",
       [](CQznDoc& d) { d.m_lines.m_fCurrentID = std::numeric_limits<float>::infinity(); },
       "新线的 ID inf 或 ID 增量 0 不是有限的数"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQznDoc doc;
    ASSERT_EQ(doc.ReadProject(path), 1);
    c.damage(doc);
    doc.m_lines.m_nModified = 1;
    svc.messages.clear();
    EXPECT_EQ(doc.SaveProject(path), 0);
    EXPECT_EQ(svc.Texts(), std::vector<std::string>{"不能保存方案: " + c.reason +
                                                    ", 方案文件不能保存它。原来的文件没有改变。"});
    EXPECT_EQ(qzntest::ReadFileBytes(path), saved);
    EXPECT_EQ(qzntest::ReadFileBytes(dir.file("far.pbk")), backup);
    EXPECT_EQ(doc.m_lines.m_nModified, 1);
    // Nor under a new name.
    svc.messages.clear();
    EXPECT_EQ(doc.SaveProject(dir.file("new.prj")), 0);
    EXPECT_FALSE(fs::exists(dir.file("new.prj")));
  }
}

TEST(ProjectFile, ADamagedProjectFailsAndLeavesTheWorkspaceAsItWas) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  const std::vector<std::uint8_t> good = CurrentVersionBytes();
  CQznDoc doc;
  projfix::AddLine(doc.m_lines, 0, 3.0f, {{1, 1}, {2, 2}}, RECT{0, 0, 3, 3});
  doc.m_paths[CQznDoc::kPathProject] = "/old/one.prj";
  doc.m_lines.m_nModified = 1;
  const auto before = Stored(doc);
  doc.m_lines.m_nModified = 1;

  const std::string path = dir.file("bad.prj");
  // Cut everywhere in the first 200 bytes, then in coarser steps.
  for (std::size_t cut = 0; cut < good.size(); cut += cut < 200 ? 1 : 13) {
    svc.messages.clear();
    qzntest::WriteFileBytes(path, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    ASSERT_EQ(doc.ReadProject(path), 0) << cut;
    ASSERT_EQ(svc.messages.size(), 1u) << cut;
    // Where reading stopped, and why: every refusal says more than that the
    // file is invalid.
    EXPECT_TRUE(NamesItsCause(svc.messages[0].text)) << cut << ": " << svc.messages[0].text;
    EXPECT_EQ(doc.m_lines.m_nModified, 1) << cut;
    ASSERT_EQ(Stored(doc), before) << cut;
    doc.m_lines.m_nModified = 1;
  }
  // A lying count.
  std::vector<std::uint8_t> lying = good;
  Bytes head;
  Head(head, 8);
  lying[head.b.size() + 8] = 0xFE;  // the line count
  qzntest::WriteFileBytes(path, lying);
  svc.messages.clear();
  EXPECT_EQ(doc.ReadProject(path), 0);
  EXPECT_EQ(Stored(doc), before);

  // The notes' placements: as many as the hidden notes there are, each
  // within DXF's ranges (the last 16 bytes: count and word of the shown
  // notes, then of the hidden ones).
  const struct {
    std::size_t fromEnd;
    std::uint8_t byte;
  } placements[] = {{8, 0}, {8, 2}, {16, 2}, {12, 6}, {12, 3} /* aligned is on the baseline */, {11, 4}, {10, 1},
                    {9, 1}};
  for (const auto& p : placements) {
    SCOPED_TRACE(p.fromEnd);
    std::vector<std::uint8_t> bad = good;
    bad[bad.size() - p.fromEnd] = p.byte;
    qzntest::WriteFileBytes(path, bad);
    svc.messages.clear();
    EXPECT_EQ(doc.ReadProject(path), 0);
    ASSERT_EQ(svc.messages.size(), 1u);
    EXPECT_EQ(svc.messages[0].text.rfind("错误: 无效的方案文件。按版本 9 读取注释的对齐方式时, 在第 ", 0), 0u)
        << svc.messages[0].text;
    EXPECT_EQ(Stored(doc), before);
  }

  // Files of ours holding a number no workspace can: a line vertex that is
  // NaN, a point at +inf, a layer 0 or -1 pixels wide.
  const struct {
    const char* name;
    std::string message;
  } numbers[] = {
      {"nan-line-vertex.prj", "错误: 无效的方案文件。第 1 条线 (ID 0.5) 的第 1 个顶点 (nan, 20) 不是有限的数。"},
      {"inf-point.prj", "错误: 无效的方案文件。第 1 个点 (inf, 6, 值 100) 的坐标或值不是有限的数。"},
      {"layer-width-zero.prj", "错误: 无效的方案文件。按版本 8 读取图层时, 在第 "},
      {"layer-width-negative.prj", "错误: 无效的方案文件。按版本 8 读取图层时, 在第 "}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.name);
    svc.messages.clear();
    EXPECT_EQ(doc.ReadProject(qzntest::SourcePath(std::string("tests/fixtures/damaged/readers/prj/") + n.name)), 0);
    ASSERT_EQ(svc.messages.size(), 1u);
    EXPECT_EQ(svc.messages[0].text.substr(0, n.message.size()), n.message);
    EXPECT_EQ(Stored(doc), before);
    EXPECT_EQ(doc.m_paths[CQznDoc::kPathProject], "/old/one.prj");
  }

  svc.messages.clear();
  EXPECT_EQ(doc.ReadProject(dir.file("missing.prj")), 0);
  ASSERT_EQ(svc.messages.size(), 1u);
  EXPECT_EQ(svc.messages[0].text, "不能打开方案。");
  EXPECT_EQ(doc.m_paths[CQznDoc::kPathProject], "/old/one.prj");
}

// A version the program does not know, and a file with bytes after the
// last item its version has, are refused with a message that names the
// version; the workspace stays as it was. Files found by fuzzing: a version
// 1000 was read as 9, a version 0 opened as an empty workspace, a version-9
// file labelled 8 lost its notes' placements without a word.
TEST(ProjectFile, UnknownVersionsAndBytesAfterTheLastItemAreRefused) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  CQznDoc doc;
  projfix::AddLine(doc.m_lines, 0, 3.0f, {{1, 1}, {2, 2}}, RECT{0, 0, 3, 3});
  doc.m_paths[CQznDoc::kPathProject] = "/old/one.prj";
  const auto before = Stored(doc);
  auto unknown = [](int v) { return FormatC("错误: 无效的方案文件。版本号 %d 不是本程序能读取的版本 (2 到 9)。", v); };
  auto left = [](int v, int n) {
    return FormatC("错误: 无效的方案文件。按版本 %d 读完全部内容后还剩 %d 个字节。", v, n);
  };
  auto refused = [&](const std::string& path, const std::string& message) {
    SCOPED_TRACE(path);
    svc.messages.clear();
    EXPECT_EQ(doc.ReadProject(path), 0);
    EXPECT_EQ(svc.Texts(), std::vector<std::string>{message});
    EXPECT_EQ(Stored(doc), before);
    EXPECT_EQ(doc.m_paths[CQznDoc::kPathProject], "/old/one.prj");
  };
  const std::string fixtures = "tests/fixtures/damaged/readers/prj/";
  refused(qzntest::SourcePath(fixtures + "version-1000.prj"), unknown(1000));
  refused(qzntest::SourcePath(fixtures + "version-0.prj"), unknown(0));
  // Three notes and a hidden one; the bytes are a version-9 file's.
  refused(qzntest::SourcePath(fixtures + "version-9-labelled-8.prj"),
          left(8, 24) + "\n文件的内容符合版本 9 的格式, 而文件写的版本号是 8: 版本号与内容不符。");

  // A whole version-9 file with its version word changed (item 3, at byte
  // 32): the numbers outside 2 to 9 are unknown; 3 to 8 leave the items
  // the file has beyond them (the placements: 16 bytes after 8).
  const std::vector<std::uint8_t> good = CurrentVersionBytes();
  const std::string path = dir.file("relabelled.prj");
  auto relabelled = [&](int v) {
    std::vector<std::uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[32 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    qzntest::WriteFileBytes(path, b);
    return path;
  };
  for (int v : {-5, 0, 1, 10, 1000, INT32_MIN}) refused(relabelled(v), unknown(v));
  // The bytes read whole as version 9: said after the refusal.
  auto fits9 = [](int v) {
    return FormatC("\n文件的内容符合版本 9 的格式, 而文件写的版本号是 %d: 版本号与内容不符。", v);
  };
  refused(relabelled(8), left(8, 16) + fits9(8));
  refused(relabelled(7), left(7, 16 + 30) + fits9(7));
  refused(relabelled(5), left(5, 16 + 30 + 4 + 20) + fits9(5));

  // One byte more after a file of each version from 3.
  for (int v = 3; v <= 9; ++v) {
    Bytes x;
    Head(x, v);
    if (v >= 4) x.i32(300).i32(40);
    MemberSets(x);
    if (v >= 5) ItemsAfterTheSets(x, v);
    if (v >= 9) x.u32(1).u32(2 | 3 << 8 | 4 << 16).u32(1).u32(0);
    qzntest::WriteFileBytes(path, x.b);
    CQznDoc whole;
    EXPECT_EQ(whole.ReadProject(path), 1) << v;
    x.u8(0);
    qzntest::WriteFileBytes(path, x.b);
    refused(path, left(v, 1));
  }

  // A version-2 file reads its first items only, when what follows them is
  // of no layout this program reads (members of an older one): the
  // old-version message says so.
  Bytes old;
  Head(old, 2);
  for (int i = 0; i < 40; ++i) old.u8(0xA5);
  qzntest::WriteFileBytes(path, old.b);
  svc.messages.clear();
  CQznDoc two;
  EXPECT_EQ(two.ReadProject(path), 1);
  EXPECT_EQ(svc.Texts(), std::vector<std::string>{"这是一个旧版本的文件。一些数据可能不能载入。"});
  EXPECT_EQ(two.m_paths[CQznDoc::kPathImage], "/maps/图1.tif");
}

// A saved project whose version word was changed (the user's report: a
// version-9 project labelled 2 opened as an empty workspace after the
// old-version message; labelled 3 or 7 it was refused as "错误: 无效的方案文件。"
// alone). Every refusal names its cause and the version the bytes fit.
TEST(ProjectFile, AProjectLabelledAnotherVersionIsRefusedSayingSo) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  CQznDoc saved;
  FillDoc(saved);
  const std::string path = dir.file("saved.prj");
  ASSERT_EQ(saved.SaveProject(path), 1);
  const std::vector<std::uint8_t> good = qzntest::ReadFileBytes(path);
  CQznDoc doc;
  projfix::AddLine(doc.m_lines, 0, 3.0f, {{1, 1}, {2, 2}}, RECT{0, 0, 3, 3});
  const auto before = Stored(doc);
  const std::string fits = "\n文件的内容符合版本 9 的格式, 而文件写的版本号是 %d: 版本号与内容不符。";
  for (int v = 2; v <= 8; ++v) {
    SCOPED_TRACE(v);
    std::vector<std::uint8_t> b = good;
    b[32] = static_cast<std::uint8_t>(v);
    const std::string relabelled = dir.file("v" + std::to_string(v) + ".prj");
    qzntest::WriteFileBytes(relabelled, b);
    svc.messages.clear();
    EXPECT_EQ(doc.ReadProject(relabelled), 0);
    ASSERT_EQ(svc.messages.size(), 1u) << "no old-version message before the refusal";
    const std::string& text = svc.messages[0].text;
    if (v == 2) {
      Bytes head;
      Head(head, 2, path);
      EXPECT_EQ(text, FormatC("错误: 无效的方案文件。版本号是 2, 但文件头之后的 %zu 个字节符合版本 9 的格式: 版本号与内容不符。",
                              good.size() - head.b.size()));
    } else {
      // Read as its label says, it stops somewhere or leaves bytes over;
      // either way the message says where and that version 9 fits.
      EXPECT_TRUE(NamesItsCause(text)) << text;
      const std::string hint = FormatC(fits.c_str(), v);
      ASSERT_GE(text.size(), hint.size());
      EXPECT_EQ(text.substr(text.size() - hint.size()), hint) << text;
    }
    EXPECT_EQ(Stored(doc), before);
  }
}

// Texts with letters code page 936 lacks (a CAD label's Ø, an ñ, an emoji, a
// layer called Łódź) are kept in the archive's UTF-16 form and come back
// whole, from every place the project keeps a text; texts code page 936
// holds keep its bytes (the byte-for-byte test above).
TEST(ProjectFile, TextsOutsideTheCodePageComeBackWhole) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  CQznDoc doc;
  FillDoc(doc);
  const std::vector<std::string> notes = {"Ø20 孔", "Café ü ñ", "⌀5 Ω", "emoji 😀 end", "Zürich–Genève"};
  for (const std::string& t : notes) doc.m_notes.AddNote(RECT{5, 5, 60, 20}, t);
  doc.m_hiddenNotes.AddNote(RECT{1, 1, 9, 9}, "Ærø Ålesund")->m_nID = 2;
  doc.m_layers.GetAt(1).m_strName = "Łódź 道路";
  doc.m_paths[CQznDoc::kPathImage] = "/maps/España/hoja ñ.tif";
  doc.m_paths[CQznDoc::kPathVector] = "/out/H₂O.dxf";
  doc.m_notes.m_strFileName = "/notes/naïve façade.nts";
  doc.m_textBlocks.m_strFileName = "/blocks/Ø.blk";
  doc.m_chars.m_strDescription = "ℓ 数字";
  const std::string path = dir.file("letters.prj");
  ASSERT_EQ(doc.SaveProject(path), 1);

  // The framework's UTF-16 form: 0xFF 0xFFFE, the length in units, the
  // units; "Ø20 孔" is U+00D8 '2' '0' ' ' U+5B54.
  const std::vector<std::uint8_t> bytes = qzntest::ReadFileBytes(path);
  const std::vector<std::uint8_t> form = qzntest::FromHex("ff fe ff 05 d8 00 32 00 30 00 20 00 54 5b");
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), form.begin(), form.end()), bytes.end());

  CQznDoc back;
  ASSERT_EQ(back.ReadProject(path), 1);
  EXPECT_TRUE(svc.messages.empty());
  std::vector<std::string> read;
  for (const CNote* n : back.m_notes) read.push_back(n->m_strText);
  std::vector<std::string> expected = {"高程 17"};
  expected.insert(expected.end(), notes.begin(), notes.end());
  EXPECT_EQ(read, expected);
  EXPECT_EQ(back.m_hiddenNotes.GetTail()->m_strText, "Ærø Ålesund");
  EXPECT_EQ(back.m_layers.GetAt(1).m_strName, "Łódź 道路");
  EXPECT_EQ(back.m_paths[CQznDoc::kPathImage], "/maps/España/hoja ñ.tif");
  EXPECT_EQ(back.m_paths[CQznDoc::kPathVector], "/out/H₂O.dxf");
  EXPECT_EQ(back.m_notes.m_strFileName, "/notes/naïve façade.nts");
  EXPECT_EQ(back.m_textBlocks.m_strFileName, "/blocks/Ø.blk");
  EXPECT_EQ(back.m_chars.m_strDescription, "ℓ 数字");
  EXPECT_EQ(Stored(back), Stored(doc));

  // The reader written from the layout reads the same texts.
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"json"}), "python3")
  std::string out;
  ASSERT_EQ(qzntest::RunCommand(qzntest::Python() + " " + qzntest::SourcePath("tests/app/read_project.py") + " " + path,
                                &out),
            0)
      << out;
  EXPECT_NE(out.find("notes 高程 17|Ø20 孔|Café ü ñ|⌀5 Ω|emoji 😀 end|Zürich–Genève\n"), std::string::npos) << out;
  EXPECT_NE(out.find("hidden_notes x|Ærø Ålesund\n"), std::string::npos) << out;
  EXPECT_NE(out.find("layers 0|Łódź 道路|水系\n"), std::string::npos) << out;
  EXPECT_NE(out.find("image /maps/España/hoja ñ.tif\n"), std::string::npos) << out;
  EXPECT_NE(out.find("bytes_left 0\n"), std::string::npos) << out;
}

TEST(ProjectFile, ImagesNamedByTheWindowsProgramAreFound) {
  TempDir dir;
  fs::create_directories(dir.file("moved"));
  const std::string project = dir.file("moved/Sheet.prj");
  qzntest::WriteFileBytes(dir.file("moved/sheet1.tif"), {0});
  qzntest::WriteFileBytes(dir.file("exact.tif"), {0});
  struct Case {
    std::string stored, found;
  };
  const Case cases[] = {
      {dir.file("exact.tif"), dir.file("exact.tif")},
      {"D:\\Maps\\SHEET1.TIF", dir.file("moved/sheet1.tif")},
      {"d:/maps/Sheet1.tif", dir.file("moved/sheet1.tif")},
      {"\\\\server\\share\\sheet1.tif", dir.file("moved/sheet1.tif")},
      {"C:\\maps\\other.tif", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fs::path(FindProjectImage(project, c.stored)).lexically_normal(), fs::path(c.found).lexically_normal())
        << c.stored;
  EXPECT_EQ(ProjectBackupPath("/a/b.c/Sheet.PRJ"), "/a/b.c/Sheet.pbk");
}

TEST(ProjectFile, OpeningAProjectWrittenOnWindowsLoadsItsImage) {
  CScriptedHost svc;
  CHostScope scope(&svc);
  TempDir dir;
  CRasterImage img;
  doctest::MakeGrey(img, 40, 30);
  doctest::DrawLine(img, 5, 5, 30, 20, 3);
  CQznDoc writer;
  writer.m_image.MoveFrom(img);
  ASSERT_EQ(writer.OnSaveDocument(dir.file("scan7.tif")), 1);
  writer.m_image.Free();
  writer.m_paths[CQznDoc::kPathImage] = "E:\\Scans\\SCAN7.TIF";
  projfix::AddLine(writer.m_lines, 0, 1.0f, {{1, 1}, {8, 8}}, RECT{0, 0, 9, 9});
  ASSERT_EQ(writer.SaveProject(dir.file("scan7.prj")), 1);

  CQznDoc doc;
  ASSERT_EQ(doc.OnOpenDocument(dir.file("scan7.prj")), 1);
  EXPECT_TRUE(doc.m_image.HasPixels());
  EXPECT_EQ(doc.m_extent, (RECT{0, 0, 39, 29}));
  EXPECT_EQ(doc.m_lines.GetCount(), 1);
  EXPECT_TRUE(svc.messages.empty());
}

TEST(ProjectFile, AnImageThatCannotBeFoundIsAskedForThroughTheHost) {
  TempDir dir;
  CRasterImage img;
  doctest::MakeGrey(img, 40, 30);
  CQznDoc writer;
  writer.m_image.MoveFrom(img);
  ASSERT_EQ(writer.OnSaveDocument(dir.file("elsewhere.tif")), 1);
  writer.m_image.Free();
  writer.m_paths[CQznDoc::kPathImage] = "E:\\Scans\\gone.tif";
  ASSERT_EQ(writer.SaveProject(dir.file("work.prj")), 1);

  // Records how many messages came before the file dialog.
  struct Host : CScriptedHost {
    std::size_t messagesBefore = 99;
    FileDialogResult AskFiles(const FileDialogRequest& r) override {
      messagesBefore = messages.size();
      return CScriptedHost::AskFiles(r);
    }
  };
  for (const bool chosen : {true, false}) {
    Host host;
    CHostScope scope(&host);
    if (chosen) host.fileAnswers = {{dir.file("elsewhere.tif")}};
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(dir.file("work.prj")), 1);  // cancelled: the project opens without an image
    EXPECT_EQ(doc.m_image.HasPixels(), chosen);
    // Before the dialog the user is told which file the project names and
    // what cancelling does; once, whatever the answer.
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"找不到方案的图像文件:\nE:\\Scans\\gone.tif\n"
                                                     "请在随后的对话框中找到这个图像文件; 单击“取消”只打开方案中的矢量数据。"});
    EXPECT_EQ(host.messagesBefore, 1u);
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    const FileDialogRequest& d = host.fileDialogs[0];
    EXPECT_EQ(d.kind, FileDialogKind::open);
    EXPECT_EQ(d.fileName, "gone.tif");
    EXPECT_EQ(d.defaultExtension, "tif");
    EXPECT_EQ(d.flags, 0x1004u);  // the file must exist; read-only hidden
    const std::vector<FileFilter> filters = SplitFileFilter(d.filter);
    ASSERT_EQ(filters.size(), 9u);
    EXPECT_EQ(filters.front().patterns, "*.tif;*.bmp;*.hdr;*.gif;*.jpg;*.rlc;*.png");
    EXPECT_EQ(filters.back().description, "所有文件 (*.*)");
  }
}

// A project names the image the workspace shows: an image without a file (a
// mosaic, a composite, a scan) is saved, when the user says so, before the
// project that names it; one with unsaved changes likewise. Saved over an
// unsaved mosaic the project named no image, and opened on white without a
// word.
TEST(ProjectFile, AProjectNamesTheImageSavedBeforeIt) {
  TempDir dir;
  const std::string prj = dir.file("road9.prj");
  const std::string tif = dir.file("road9_mosaic.tif");
  const char* askNoFile = "图像还没有保存为文件。方案只记录图像文件的路径, 不保存图像本身。\n先保存图像吗?";
  // The workspace of a new mosaic: an image in memory only, and lines.
  auto mosaic = [](CQznDoc& doc) {
    doctest::MakeGrey(doc.m_image, 40, 30);
    doctest::DrawLine(doc.m_image, 5, 5, 30, 20, 3);
    doc.ResetExtent();
    doc.SetImageModified(1);
    projfix::AddLine(doc.m_lines, 0, 1.0f, {{1, 1}, {8, 8}}, RECT{0, 0, 9, 9});
    doc.SetLinesModified(1);
  };
  auto reopened = [&](std::vector<std::string> messages) {
    CScriptedHost host;
    CHostScope scope(&host);
    auto doc = std::make_unique<CQznDoc>();
    EXPECT_EQ(doc->OnOpenDocument(prj), 1);
    EXPECT_EQ(host.Texts(), messages);
    EXPECT_EQ(doc->m_lines.GetCount(), 1);
    return doc;
  };
  {
    // 是: the image is saved where the user says (proposed beside the
    // project), and the project names it.
    CScriptedHost host;
    CHostScope scope(&host);
    CQznDoc doc;
    mosaic(doc);
    host.answers = {IDYES};
    host.fileAnswers = {{tif}};
    ASSERT_EQ(doc.SaveProjectWithImage(prj), 1);
    ASSERT_EQ(host.Texts(), std::vector<std::string>{askNoFile});
    EXPECT_EQ(host.messages[0].style, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    EXPECT_EQ(host.fileDialogs[0].fileName, dir.file("road9.tif"));
    EXPECT_EQ(host.fileDialogs[0].defaultExtension, "tif");
    EXPECT_EQ(GetImageFileType(tif), kImageTypeTiff);
    EXPECT_EQ(doc.m_nImageModified, 0);
    EXPECT_FALSE(doc.IsDataModified());
    // Closing asks nothing more.
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_EQ(host.messages.size(), 1u);
    auto back = reopened({});
    EXPECT_EQ(back->m_paths[CQznDoc::kPathImage], tif);
    EXPECT_EQ(back->m_image.width, 40);
  }
  {
    // 取消, or the image's save dialog cancelled: no project is written.
    for (const std::deque<int>& answers : {std::deque<int>{IDCANCEL}, std::deque<int>{IDYES}}) {
      CScriptedHost host;
      CHostScope scope(&host);
      CQznDoc doc;
      mosaic(doc);
      host.answers = answers;
      EXPECT_EQ(doc.SaveProjectWithImage(dir.file("none.prj")), 0);
      EXPECT_FALSE(fs::exists(dir.file("none.prj")));
      EXPECT_TRUE(doc.IsDataModified());
      EXPECT_EQ(doc.m_nImageModified, 1);
    }
  }
  {
    // 否 when saving, 是 when closing: the image saved at the close is not
    // what the project names, so the project is asked about once more and
    // then names it.
    fs::remove(tif);
    CScriptedHost host;
    CHostScope scope(&host);
    CQznDoc doc;
    mosaic(doc);
    host.answers = {IDNO};
    ASSERT_EQ(doc.SaveProjectWithImage(prj), 1);
    EXPECT_EQ(doc.m_paths[CQznDoc::kPathImage], "");
    reopened({});  // a project of lines alone
    host.messages.clear();
    host.answers = {IDYES, IDYES};
    host.fileAnswers = {{tif}};
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{"图像已经修改，保存吗?", "保存修改后的数据吗?"}));
    EXPECT_FALSE(doc.IsDataModified());
    EXPECT_EQ(reopened({})->m_image.width, 40);
  }
  {
    // Closing a workspace whose data and image are both unsaved: the data
    // question saves the project, which asks about the image first; the
    // image is not asked about again.
    fs::remove(prj);
    fs::remove(tif);
    CScriptedHost host;
    CHostScope scope(&host);
    CQznDoc doc;
    mosaic(doc);
    host.answers = {IDYES, IDYES};
    host.fileAnswers = {{prj}, {tif}};
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{"保存修改后的数据吗?", askNoFile}));
    EXPECT_EQ(reopened({})->m_image.width, 40);
    // 否 to the image there lets it go at the close: no second question.
    CQznDoc other;
    mosaic(other);
    host.messages.clear();
    host.answers = {IDYES, IDNO};
    host.fileAnswers = {{dir.file("other.prj")}};
    EXPECT_EQ(other.SaveModified(), 1);
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{"保存修改后的数据吗?", askNoFile}));
  }
  {
    // An image with a file and unsaved changes: the question of the close,
    // the save dialog proposing its own file. 否 keeps the file as it was,
    // named by the project.
    CScriptedHost host;
    CHostScope scope(&host);
    CQznDoc doc;
    ASSERT_EQ(doc.OnOpenDocument(tif), 1);
    doc.SetImageModified(1);
    host.answers = {IDNO};
    ASSERT_EQ(doc.SaveProjectWithImage(prj), 1);
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"图像已经修改，保存吗?"});
    EXPECT_TRUE(host.fileDialogs.empty());
    EXPECT_EQ(doc.m_nImageModified, 1);
    host.answers = {IDYES};
    host.fileAnswers = {{tif}};
    ASSERT_EQ(doc.SaveProjectWithImage(prj), 1);
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    EXPECT_EQ(host.fileDialogs[0].fileName, tif);
    EXPECT_EQ(doc.m_nImageModified, 0);
    // Saved and unchanged: nothing is asked.
    host.messages.clear();
    ASSERT_EQ(doc.SaveProjectWithImage(prj), 1);
    EXPECT_TRUE(host.messages.empty());
    // Its file gone: asked as for an image without one, the old name proposed.
    fs::remove(tif);
    host.answers = {IDYES};
    host.fileAnswers = {{tif}};
    ASSERT_EQ(doc.SaveProjectWithImage(prj), 1);
    EXPECT_EQ(host.Texts(), std::vector<std::string>{askNoFile});
    EXPECT_EQ(host.fileDialogs.back().fileName, tif);
    EXPECT_TRUE(fs::exists(tif));
  }
}
