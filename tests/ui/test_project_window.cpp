// A project saved in the window over a new image: 图像 > 镶嵌, 文件 >
// 方案另存为, 关闭, and the project opened again shows the mosaic under its
// lines and labels, every letter of them.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/qzndoc.h"
#include "raster/imagefile.h"
#include "resources/commands.h"
#include "resources/messages_app.h"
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

}  // namespace
