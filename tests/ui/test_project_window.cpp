// A project saved in the window over a new image: 图像 > 镶嵌, 文件 >
// 方案另存为, 关闭, and the project opened again shows the mosaic under its
// lines and labels, every letter of them. Files that bring nothing are
// refused in words, and a project the program saved opens again.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/qzndoc.h"
#include "formats/vectorimport.h"
#include "raster/imagefile.h"
#include "resources/commands.h"
#include "resources/messages_app.h"
#include "tests/support/testutil.h"
#include "tests/ui/gui_test_util.h"
#include "ui/core/mosaicdlgs.h"
#include "ui/docview.h"
#include "ui/wxtext.h"

using namespace qzn;
using guitest::Click;
using guitest::Pump;
using viewtest::Kind;

namespace {

class ProjectWindow : public guitest::DesktopTest {};

TEST_F(ProjectWindow, AProjectSavedOverAMosaicOpensWithTheMosaic) {
  const std::string a = WriteScan("tile-a.tif", 40, 30, Kind::kGrey);
  const std::string b = WriteScan("tile-b.tif", 40, 30, Kind::kGrey);
  guitest::WhenShown<CModelDialog>([&](CModelDialog& d) {
    host->fileAnswers.push_back({a, b});
    Click(d, CMosaicDlg::kAdd);
    d.Controls().SetText(CMosaicDlg::kRows, "1");
    Click(d, wxID_OK);
  });
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kImageMosaic));
  Pump();
  CImageWindow* w = MainFrame()->ActiveImageWindow();
  ASSERT_NE(w, nullptr);
  CQznDoc& mosaic = *w->View().Document();
  ASSERT_EQ(mosaic.m_image.width, 80);
  CChain* line = mosaic.m_lines.NewChain();
  line->AddPoint(5, 5);
  line->AddPoint(70, 25);
  mosaic.m_notes.AddNote(RECT{10, 10, 40, 20}, "Ø20 孔");
  mosaic.SetLinesModified(1);

  // 方案另存为: the project's name, then the image's, which is saved first.
  const std::string prj = dir->file("road9.prj");
  const std::string tif = dir->file("road9_mosaic.tif");
  host->messages.clear();
  host->answers = {IDYES};
  host->fileAnswers = {{prj}, {tif}};
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kFileSaveProjectAs));
  EXPECT_EQ(host->messages, std::vector<std::string>{res::text::kAskSaveImageForProject});
  EXPECT_EQ(GetImageFileType(tif), kImageTypeTiff);
  EXPECT_TRUE(std::filesystem::exists(prj));
  // Nothing is left unsaved: the tab shows no mark and closing asks nothing.
  Pump();
  EXPECT_EQ(FromWx(MainFrame()->GetActiveChild()->GetTitle()).find('*'), std::string::npos);
  MainFrame()->GetActiveChild()->Close();
  Pump();
  EXPECT_EQ(host->messages.size(), 1u);
  EXPECT_EQ(MainFrame()->ActiveImageWindow(), nullptr);

  CImageWindow* reopened = OpenFromDialog(prj);
  ASSERT_NE(reopened, nullptr);
  const CQznDoc& doc = *reopened->View().Document();
  EXPECT_EQ(doc.m_image.width, 80);
  EXPECT_EQ(doc.m_image.height, 30);
  EXPECT_EQ(doc.m_lines.GetCount(), 1);
  ASSERT_EQ(doc.m_notes.GetCount(), 1);
  EXPECT_EQ(doc.m_notes.GetHead()->m_strText, "Ø20 孔");
  EXPECT_EQ(host->messages.size(), 1u) << host->messages.back();
}

// 文件 > 图层 > 载入图层 of a layer file none of whose lines reads as a
// layer: refused in words, the user's layer as it was and the workspace not
// marked changed (it was left with layer "0" alone, changed, without a
// word). 输入矢量 of a generate file with the vertex line "abc,def": the
// line is named and nothing is imported (it made a line of two vertices).
// 打开 of a project the program saved with a vertex at x = 2.2e9 opens (it
// was refused); 保存方案 of a line whose ID is infinite is refused naming
// the line; the project with its version word changed to 2 is refused
// saying so, and no tab opens (it opened empty).
TEST_F(ProjectWindow, FilesThatBringNothingAreRefusedInWordsAndSavedProjectsOpen) {
  CImageWindow* w = OpenFromDialog(WriteScan("sheet.tif", 60, 40, Kind::kGrey));
  ASSERT_NE(w, nullptr);
  CQznDoc& doc = *w->View().Document();
  doc.m_layers.m_layers.front().m_color = RGB(0, 0, 200);
  CChain* line = doc.m_lines.NewChain();
  line->AddPoint(5, 5);
  line->AddPoint(50, 30);
  line->CalcBounds();
  doc.m_layers.m_nModified = doc.m_lines.m_nModified = 0;
  doc.SetModifiedFlag(false);
  const std::string fixtures = qzntest::SourcePath("tests/fixtures/damaged/readers/");

  host->messages.clear();
  host->fileAnswers.push_back({fixtures + "lay/two-lines-without-units.lay"});
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kFileLoadLayers));
  Pump();
  ASSERT_EQ(host->messages.size(), 1u);
  EXPECT_EQ(host->messages[0].rfind("图层文件中没有一行能读作图层, 现有的图层没有改变。\n第 2 行 “roads 255 0 0”", 0), 0u)
      << host->messages[0];
  ASSERT_EQ(doc.m_layers.GetCount(), 1);
  EXPECT_EQ(doc.m_layers.m_layers.front().m_color, RGB(0, 0, 200));
  EXPECT_FALSE(doc.IsDataModified());
  EXPECT_EQ(FromWx(MainFrame()->GetActiveChild()->GetTitle()).find('*'), std::string::npos);

  // The program installs the readers at start.
  CFormatImports imports;
  IVectorImports* previous = SetVectorImports(&imports);
  host->messages.clear();
  host->fileAnswers.push_back({fixtures + "gen/vertex-line-not-numbers.gen"});
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kFileImportVector));
  Pump();
  SetVectorImports(previous);
  EXPECT_EQ(host->messages,
            std::vector<std::string>{"读取列表出错。\n第 3 行 “abc,def” 不是顶点的两个数 (x,y), 文件没有导入。"});
  ASSERT_EQ(doc.m_lines.GetCount(), 1);
  EXPECT_EQ(doc.m_lines.GetHead()->GetCount(), 2);
  Desktop()->manager->CloseDocuments(true);
  Pump();

  host->messages.clear();
  const std::string far = dir->file("far.prj");
  std::filesystem::copy_file(fixtures + "prj/line-vertex-x-2.2e9-as-saved.prj", far);
  CImageWindow* opened = OpenFromDialog(far);
  ASSERT_NE(opened, nullptr);
  CQznDoc& project = *opened->View().Document();
  ASSERT_EQ(project.m_lines.GetCount(), 1);
  EXPECT_EQ(project.m_lines.GetHead()->GetPoint(1).x, 2.2e9f);
  EXPECT_TRUE(host->messages.empty()) << host->messages.front();

  // 保存方案 of IDs made infinite (矢量 > 转换 ID with 3e38 and 3e38): said,
  // naming the line; the file stays, and no 方案另存为 follows (no file
  // could hold it either).
  project.TransformIDs(3e38f, 3e38f, 1, 0);
  const std::vector<std::uint8_t> before = qzntest::ReadFileBytes(far);
  const std::size_t dialogs = host->fileDialogs.size();
  ASSERT_TRUE(MainFrame()->Dispatch(cmd::kFileSaveProject));
  Pump();
  EXPECT_EQ(host->messages, std::vector<std::string>{
                                "不能保存方案: 第 1 条线的 ID inf 不是有限的数, 方案文件不能保存它。原来的文件没有改变。"});
  EXPECT_EQ(host->fileDialogs.size(), dialogs);
  EXPECT_EQ(qzntest::ReadFileBytes(far), before);
  host->answers = {IDNO};  // closing: not saved
  Desktop()->manager->CloseDocuments(true);
  Pump();

  std::vector<std::uint8_t> bytes = before;
  bytes[32] = 2;
  const std::string two = dir->file("labelled-2.prj");
  qzntest::WriteFileBytes(two, bytes);
  host->messages.clear();
  EXPECT_EQ(OpenFromDialog(two), nullptr);
  ASSERT_FALSE(host->messages.empty());
  EXPECT_EQ(host->messages[0].rfind("错误: 无效的方案文件。版本号是 2, 但文件头之后的 ", 0), 0u) << host->messages[0];
  EXPECT_EQ(std::count(host->messages.begin(), host->messages.end(), res::text::kOldProjectVersion), 0);
}

}  // namespace
