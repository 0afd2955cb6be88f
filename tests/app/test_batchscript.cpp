// The batch script language: how a line finds its command, the results the
// commands report, the ".cmd" files, and a script of every command run on a
// generated scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/batchscript.h"
#include "app/doccommands.h"
#include "app/qzndoc.h"
#include "platform/host.h"
#include "raster/tiffio.h"
#include "tests/app/qzndoc_test_util.h"
#include "tests/support/testutil.h"

using namespace qzn;

using doctest::MakeGrey;
using qzntest::TempDir;

TEST(BatchScriptParse, TheCommandWordDecides) {
  struct Case {
    const char* line;
    CScriptCommand command;
  };
  const Case cases[] = {
      {"LineSmooth 1.0", CScriptCommand::lineSmooth},
      {"ImageSmooth Average", CScriptCommand::imageSmooth},
      {"SetCurLayer 10", CScriptCommand::setCurLayer},
      {"SetLayer 10", CScriptCommand::setLayer},
      {"  imagenegate", CScriptCommand::imageNegate},
      {"MAPPIXELS 0 150 0", CScriptCommand::mapPixels},
      {"Vectorize Map Center UserThresh", CScriptCommand::vectorize},
      // An argument never chooses the command: the path holds EDGE and
      // SNAP, the first word says LoadColorFeature.
      {"LoadColorFeature /maps/edge_snap.clf", CScriptCommand::loadColorFeature},
      {"SaveImage Overwrite Polygon", CScriptCommand::saveImage},
      // Older spellings: a first word containing a keyword.
      {"MapPixel 1 2 3", CScriptCommand::mapPixels},
      {"ImageSmoothing median", CScriptCommand::imageSmooth},
      {"RemoveBackground 20", CScriptCommand::imageRemoveBackground},
      {"Vectorise", CScriptCommand::unknown},
      {"Hello ImageNegate", CScriptCommand::unknown},
      {"; ImageNegate", CScriptCommand::none},
      {"", CScriptCommand::none},
      {"   \r", CScriptCommand::none},
  };
  // Each case goes through ParseScriptLine on its own. Only the first word counts. Leading blanks,
  // letter case and a trailing carriage return make no difference. A ';' first, or a blank line,
  // gives none, while a first word that matches no command gives unknown: "Hello ImageNegate" is
  // unknown, and "Vectorise" contains no keyword.
  for (const Case& c : cases) EXPECT_EQ(ParseScriptLine(c.line).command, c.command) << c.line;
  // The editor offers 26 names, and the loop below requires each one to parse back to a real
  // command. A name added to the list that the parser does not know fails here.
  EXPECT_EQ(ScriptCommandNames().size(), 26u);
  // Every name the editor offers is its own command.
  for (const std::string& name : ScriptCommandNames()) {
    const CScriptCommand c = ParseScriptLine(name).command;
    EXPECT_NE(c, CScriptCommand::unknown) << name;
    EXPECT_NE(c, CScriptCommand::none) << name;
  }
}

// Every table entry must be reachable three ways: by its exact name, by its lower-case name and by
// its enum id. Each lookup must return the entry itself (the same address), not a copy.
TEST(DocumentCommands, OneTableServesScriptsAndMenus) {
  const std::vector<CDocCommand>& table = DocumentCommands();
  std::vector<int> order;
  for (const CDocCommand& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindDocumentCommand(c.name), &c);  // by its name, in any case
    std::string lower = c.name;
    // The char goes through unsigned char before tolower, because a negative char value passed to
    // tolower is undefined.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(FindDocumentCommand(lower), &c);
    EXPECT_EQ(FindDocumentCommand(c.id), &c);
    // editorOrder is a position in ScriptCommandNames, and the name stored there must be this
    // entry's name.
    EXPECT_EQ(ScriptCommandNames()[static_cast<std::size_t>(c.editorOrder)], c.name);
    order.push_back(c.editorOrder);
  }
  std::sort(order.begin(), order.end());
  // After sorting, the orders must read 0, 1, ..., n-1. For example, {2, 0, 1} sorts to {0, 1, 2}
  // and passes, while {0, 2, 2} fails at index 1: two entries share a place and one place is
  // empty.
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i));  // each place once
  EXPECT_EQ(FindDocumentCommand(CScriptCommand::unknown), nullptr);
  EXPECT_EQ(FindDocumentCommand("Vectorise"), nullptr);

  // A command its enabler refuses does not run and fails; one it allows
  // runs with the options it is given.
  CScriptedHost ui;
  // The scope installs the scripted host for the rest of the test, so host calls are recorded
  // instead of shown.
  CHostScope scope(&ui);
  CQznDoc doc;
  const CDocCommand* negate = FindDocumentCommand("ImageNegate");
  ASSERT_NE(negate, nullptr);
  // The new document has no image yet, so negate's enabler refuses it. RunDocumentCommand then
  // returns 0 without running it.
  EXPECT_FALSE(negate->enabled(doc));
  EXPECT_EQ(RunDocumentCommand(doc, *negate, ParseScriptLine("ImageNegate")), 0);
  const CDocCommand* thresh = FindDocumentCommand("ImageSetThresh");
  // Setting thresholds needs no image, so it is enabled on the empty document. Its two numbers
  // become the low and high thresholds.
  EXPECT_TRUE(thresh->enabled(doc));
  EXPECT_EQ(RunDocumentCommand(doc, *thresh, ParseScriptLine("ImageSetThresh 30 140")), 1);
  EXPECT_EQ(doc.m_nThreshLow, 30);
  EXPECT_EQ(doc.m_nThreshHigh, 140);
  MakeGrey(doc.m_image, 4, 4);
  EXPECT_TRUE(negate->enabled(doc));
  // Negate takes no options, so an empty parsed line is enough once an image exists.
  EXPECT_EQ(RunDocumentCommand(doc, *negate, ParseScriptLine("")), 1);
  EXPECT_EQ(doc.m_nImageModified, 1);
}

// Lines that do nothing still succeed, so a script carries on past them. A known command that is
// missing a required argument, or has one it does not recognise, returns 0, leaves image, ROI and
// modified flag alone, and posts no host message.
TEST(BatchScriptRun, IgnoredLinesSucceedAndMissingArgumentsFail) {
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQznDoc doc;
  MakeGrey(doc.m_image, 20, 20);
  doc.ResetExtent();
  // "Nothing" is no command word, so the line is skipped and still returns 1.
  for (const char* line : {"", "; a comment", "Nothing to do here"}) EXPECT_EQ(doc.RunMacroCommand(line), 1) << line;
  for (const char* line :
       {"ImageRotate", "MapPixels 0 150", "ImageCrop 1 2 3", "ImageSetROI 0 0 5", "LineSnap", "LineDelete", "ImageFlip",
        "ImageFlip Diagonal", "ImageConvert", "ImageConvert Sepia", "ImageResample up", "ImageResample",
        "LoadColorFeature", "SaveImage", "ImageClassification 5 10", "ImageConvert Color8"})
    EXPECT_EQ(doc.RunMacroCommand(line), 0) << line;
  EXPECT_EQ(doc.m_nImageModified, 0);
  EXPECT_EQ(doc.m_image.width, 20);
  EXPECT_TRUE(doc.m_roi.IsEmpty());
  EXPECT_TRUE(ui.messages.empty());
}

// Each block is a separate document, so the three image kinds cannot affect one another.
TEST(BatchScriptRun, SmoothingByKindOfImage) {
  {
    CQznDoc doc;
    MakeGrey(doc.m_image, 8, 8);
    // Photometric 3 marks the 8-bit image as palette-indexed, and averaging refuses it with 0.
    doc.m_image.photometric = 3;
    EXPECT_EQ(doc.RunMacroCommand("ImageSmooth Average"), 0);
  }
  {
    // On a 1-bit image any ImageSmooth smooths: a lone set bit goes.
    CQznDoc doc;
    CRasterImage& img = doc.m_image;
    img.Init();
    img.width = 9, img.height = 9, img.planes = 1, img.bitsPerSample = 1, img.photometric = 1;
    ASSERT_TRUE(img.AllocPixels());
    // Every byte is cleared, so the bit set next is the only one in the image.
    std::memset(img.pixels, 0, static_cast<std::size_t>(img.GetImageBytes()));
    img.SetBit(4, 4, 1);
    EXPECT_EQ(doc.RunMacroCommand("ImageSmooth Average"), 1);
    EXPECT_EQ(img.GetBit(4, 4), 0);
    EXPECT_EQ(doc.m_nImageModified, 1);
  }
  {
    CQznDoc doc;
    MakeGrey(doc.m_image, 8, 8);
    doc.m_image.SetByte(4, 4, 0);
    EXPECT_EQ(doc.RunMacroCommand("ImageSmooth Average"), 1);
    // The zero pixel is averaged with its eight white neighbours over the 3 x 3 window: (8 * 255 +
    // 0) / 9 = 2040 / 9 = 226 in integer division.
    EXPECT_EQ(doc.m_image.GetByte(4, 4), (8 * 255) / 9);
  }
}

TEST(BatchScriptRun, ResampleUpByOneEnlargesByTwo) {
  CQznDoc doc;
  MakeGrey(doc.m_image, 10, 6);
  doc.ResetExtent();
  doc.AddRoiRect(RECT{1, 1, 3, 3});
  // "up 1" doubles the image: 10 x 6 becomes 20 x 12, the extent's right edge becomes width - 1 =
  // 19, and the ROI's right edge moves from 3 to 6.
  ASSERT_EQ(doc.RunMacroCommand("ImageResample up 1"), 1);
  EXPECT_EQ(doc.m_image.width, 20);
  EXPECT_EQ(doc.m_image.height, 12);
  EXPECT_EQ(doc.m_extent.right, 19);
  EXPECT_FLOAT_EQ(doc.m_roi.GetHead()->GetExtent().right, 6.0f);
  // The direction word is matched in any case. Here the number divides the size: 20 / 4 = 5.
  ASSERT_EQ(doc.RunMacroCommand("ImageResample Down 4"), 1);
  EXPECT_EQ(doc.m_image.width, 5);
}

TEST(BatchScriptRun, ClassificationTakesItsTwoNumbers) {
  // Each call builds its own document and returns the number of classes. It reads this as the
  // largest class index in the first plane plus one.
  auto classes = [](const char* line) {
    CQznDoc doc;
    CRasterImage& img = doc.m_image;
    img.Init();
    img.width = 64, img.height = 8, img.planes = 3, img.bitsPerSample = 8, img.photometric = 2;
    EXPECT_TRUE(img.AllocPixels());
    // Eight well-separated colours in bands of eight columns.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 64; ++x) {
        // Bits 0, 1 and 2 of the band index c pick 230 or 20 for red, green and blue. Band 5
        // (binary 101), for example, is (230, 20, 230), so all eight bands differ.
        const int c = x / 8;
        img.SetPlaneByte(x, y, 0, static_cast<BYTE>(c & 1 ? 230 : 20));
        img.SetPlaneByte(x, y, 1, static_cast<BYTE>(c & 2 ? 230 : 20));
        img.SetPlaneByte(x, y, 2, static_cast<BYTE>(c & 4 ? 230 : 20));
      }
    EXPECT_EQ(doc.RunMacroCommand(line), 1);
    // After classification the image holds class indices, marked by photometric 5.
    EXPECT_EQ(img.photometric, 5);
    int largest = 0;
    for (std::int64_t i = 0; i < img.GetPlaneBytes(); ++i) largest = std::max<int>(largest, img.pixels[i]);
    return largest + 1;
  };
  // The first number sets the class count. With no numbers, the command falls back to five
  // classes.
  EXPECT_EQ(classes("ImageClassification 7 12"), 7);
  EXPECT_EQ(classes("ImageClassification"), 5);
}

TEST(BatchScriptRun, LoadColorFeatureTakesAQuotedPath) {
  TempDir dir;
  // The directory name has a space, so the path must reach LoadColorFeature quoted to arrive as
  // one argument.
  std::filesystem::create_directories(dir.path() / "my maps");
  const std::string path = (dir.path() / "my maps" / "colours.clf").string();
  CColorFeatureArray features;
  features.Add(CColorFeature{10, 1, 20, 2, 30, 3});
  // WriteFile returns 1 on success. The third value of the feature reads back as meanGreen 20.
  ASSERT_EQ(features.WriteFile(path), 1);
  CQznDoc doc;
  EXPECT_EQ(doc.RunMacroCommand("LoadColorFeature \"" + path + "\""), 1);
  ASSERT_EQ(doc.m_colorClasses.GetSize(), 1);
  EXPECT_FLOAT_EQ(doc.m_colorClasses.GetAt(0).meanGreen, 20.0f);
  // A file that is not there is a failure, not a success.
  EXPECT_EQ(doc.RunMacroCommand("LoadColorFeature \"" + dir.file("none.clf") + "\""), 0);
}

TEST(BatchScriptRun, SaveImageBesideOrOverTheImage) {
  TempDir dir;
  CQznDoc doc;
  MakeGrey(doc.m_image, 12, 7);
  doc.m_image.SetByte(3, 2, 9);
  const std::string a = dir.file("a.tif");
  doc.m_paths[CQznDoc::kPathImage] = a;
  EXPECT_EQ(doc.RunMacroCommand("SaveImage"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.file("a_0.tif")));
  EXPECT_FALSE(std::filesystem::exists(a));
  doc.m_nImageModified = 1;
  EXPECT_EQ(doc.RunMacroCommand("SaveImage Overwrite"), 1);
  EXPECT_EQ(doc.m_nImageModified, 0);
  CRasterImage back;
  int orientation = 1;
  // ReadTiffImage reports success with 0, unlike the commands, which report it with 1.
  ASSERT_EQ(ReadTiffImage(a, back, &orientation), 0);
  EXPECT_EQ(back.width, 12);
  EXPECT_EQ(back.GetByte(3, 2), 9);
}

TEST(BatchScriptRun, LayersAndThresholds) {
  CQznDoc doc;
  CChain* line = doc.m_lines.NewChain();
  line->AddPoint(0, 0), line->AddPoint(5, 5);
  // With one number only the low threshold changes; the high keeps the document's 150.
  EXPECT_EQ(doc.RunMacroCommand("ImageSetThresh 20"), 1);
  EXPECT_EQ(doc.m_nThreshLow, 20);
  EXPECT_EQ(doc.m_nThreshHigh, 150);
  EXPECT_EQ(doc.RunMacroCommand("SetCurLayer Roads"), 1);
  std::string current;
  ASSERT_TRUE(doc.m_layers.GetCurrentLayerName(current));
  EXPECT_EQ(current, "Roads");
  const auto layers = doc.m_layers.GetCount();
  // "roads" finds the layer "Roads" instead of adding one, and the existing line moves onto the
  // current layer.
  EXPECT_EQ(doc.RunMacroCommand("SetLayer roads"), 1);  // the same layer, found without regard to case
  EXPECT_EQ(doc.m_layers.GetCount(), layers);
  EXPECT_EQ(line->m_nLayer, doc.m_layers.GetCurrentLayerID());
  // With no name, the current layer becomes "Unknown".
  EXPECT_EQ(doc.RunMacroCommand("SetCurLayer"), 1);
  ASSERT_TRUE(doc.m_layers.GetCurrentLayerName(current));
  EXPECT_EQ(current, "Unknown");
}

// A number beyond the range its command's dialog allows (and beyond an int)
// is refused with the dialog's message before anything runs: no B-spline of
// 20000000 nodes a segment, no polygon gap of 2147483647, no deletion of
// lines up to 1e300 long. Values within the ranges run, a fraction cut off.
TEST(BatchScriptRun, NumbersBeyondTheirDialogsAreRefused) {
  CQznDoc doc;
  MakeGrey(doc.m_image, 20, 20);
  doc.ResetExtent();
  // Three two-point lines and the 10/20 thresholds give the refused commands something to damage.
  // The checks after the loop show that nothing changed.
  for (int i = 0; i < 3; ++i) {
    CChain* line = doc.m_lines.NewChain();
    line->AddPoint(0, static_cast<float>(i)), line->AddPoint(5, static_cast<float>(i));
  }
  doc.SetThreshold(10, 20);
  const struct {
    const char* line;
    const char* message;
  } refused[] = {
      {"BSpline 20000000", "请输入一个整数在 2 和 100 之间。"},
      {"BSpline 1", "请输入一个整数在 2 和 100 之间。"},
      {"CreatePolygons 2147483647", "请输入一个整数在 0 和 100000 之间。"},
      {"LineDelete 0 1e300", "请输入一个整数在 1 和 100000 之间。"},
      {"LineDelete 1e12", "请输入一个整数在 0 和 100000 之间。"},
      {"LineSnap 0.5", "请输入一个整数在 1 和 5000 之间。"},
      {"LineSnap 5001", "请输入一个整数在 1 和 5000 之间。"},
      {"LineSmooth 1000.5", "请输入一个数字在 0 和 1000 之间。"},
      {"LineSmooth -1", "请输入一个数字在 0 和 1000 之间。"},
      {"ImageRotate 400", "请输入一个数字在 -360 和 360 之间。"},
      {"MapPixels 0 300 0", "请输入一个整数在 0 和 255 之间。"},
      {"ImageSetThresh 0 256", "请输入一个整数在 0 和 255 之间。"},
      {"ImageResample up 0", "请输入一个整数在 1 和 10000 之间。"},
      {"ImageResample down 10001", "请输入一个整数在 1 和 10000 之间。"},
      {"ImageRemoveBackground 1", "请输入一个整数在 2 和 500 之间。"},
      {"ImageClassification 0 10", "请输入一个整数在 1 和 255 之间。"},
      {"ImageClassification 5 501", "请输入一个整数在 2 和 500 之间。"},
      {"ImageSetROI 0 0 1e12 5", "请输入一个整数在 -2147483647 和 2147483647 之间。"},
      {"ImageCrop -3e9 0 5 5", "请输入一个整数在 -2147483647 和 2147483647 之间。"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.line);
    std::string refusal;
    // The second argument receives the dialog's message when a number is out of range, and the
    // call returns 0. A fraction is cut off before the range check, so "LineSnap 0.5" counts as 0,
    // below its minimum of 1.
    EXPECT_EQ(doc.RunMacroCommand(r.line, &refusal), 0);
    EXPECT_EQ(refusal, r.message);
  }
  EXPECT_EQ(doc.m_lines.GetCount(), 3);
  for (const CChain* line : doc.m_lines) EXPECT_EQ(line->GetCount(), 2);
  EXPECT_EQ(doc.m_image.width, 20);
  EXPECT_EQ(doc.m_nImageModified, 0);
  EXPECT_TRUE(doc.m_roi.IsEmpty());
  EXPECT_EQ(std::make_pair(doc.m_nThreshLow, doc.m_nThreshHigh), std::make_pair(10, 20));

  // Values at the ends of their ranges run and leave the refusal empty. "BSpline 3.9" is cut to 3,
  // inside 2..100.
  for (const char* line : {"ImageSetThresh 0 255", "LineSmooth 1000", "BSpline 3.9"}) {
    std::string refusal;
    EXPECT_EQ(doc.RunMacroCommand(line, &refusal), 1) << line;
    EXPECT_TRUE(refusal.empty()) << line;
  }
  EXPECT_EQ(doc.m_nThreshHigh, 255);
}

// On a 16-bit grey image every command whose pixel work takes 8-bit and
// 1-bit images only is refused before it starts, in the window's words,
// and the image stays as it was; flipping, transposing, rotating, cropping,
// saving and the commands that do not touch the pixels run, and so does the
// conversion to grey, which makes it 8-bit. Every command of the table is
// in one list or the other.
TEST(BatchScriptRun, EightBitCommandsRefuseASixteenBitImageInWords) {
  TempDir dir;
  CScriptedHost ui;
  CHostScope scope(&ui);
  CQuietScope quiet;
  CQznDoc doc;
  doctest::MakeImage(doc.m_image, 24, 16, 1, 16, 1);
  auto* samples = reinterpret_cast<std::uint16_t*>(doc.m_image.pixels);
  // The 384 samples run from 0 to 383 * 150 = 57450, below 65535, so none wrap and all differ.
  for (int i = 0; i < 24 * 16; ++i) samples[i] = static_cast<std::uint16_t>(i * 150);
  doc.ResetExtent();
  doc.m_paths[CQznDoc::kPathImage] = dir.file("deep.tif");
  // The bytes are saved now, so after the refused commands the image can be compared byte for
  // byte.
  const std::vector<BYTE> before(doc.m_image.pixels, doc.m_image.pixels + doc.m_image.GetImageBytes());
  const std::string words = "这个命令只能用于 8 位图像和 1 位单色图像, 不能用于 16 位灰度图像。";

  const char* const refused[] = {
      "ImageConvert BiLevel",     "ImageConvert Color8", "ImageNegate",         "ImageDespeckle",
      "MapPixels 0 150 0",        "ImageSmooth Median",  "ImageSmooth Average", "ImageResample down 2",
      "ImageRemoveBackground 25", "ImageEdge Sobel",     "ImagePropagate",      "ImageClassification 5 10",
      "Vectorize Map Center",
  };
  std::vector<std::string> covered;
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    std::string refusal;
    EXPECT_EQ(doc.RunMacroCommand(line, &refusal), 0);
    // Refusals go only into the string; the host receives no text, as the check below shows.
    EXPECT_EQ(refusal, words);
    // Each exercised command's table name is collected. After the second list, every entry of
    // DocumentCommands must appear here.
    covered.push_back(FindDocumentCommand(ParseScriptLine(line).command)->name);
  }
  EXPECT_EQ(doc.m_image.bitsPerSample, 16);
  EXPECT_EQ(std::vector<BYTE>(doc.m_image.pixels, doc.m_image.pixels + doc.m_image.GetImageBytes()), before);
  EXPECT_EQ(doc.m_nImageModified, 0);
  EXPECT_TRUE(doc.m_lines.IsEmpty());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{});

  const struct {
    const char* line;
    int result;
  } run[] = {
      {"ImageSetROI 0 0 10 10", 1},
      {"ImageFlip Vertical", 1},
      {"ImageTranspose", 1},
      {"ImageRotate 90", 1},
      {"ImageCrop 0 0 12 20", 1},
      {"SaveImage", 1},
      {"ImageSetThresh 0 150", 1},
      {"LoadColorFeature none.clf", 0},  // there is no such file
      {"LineSmooth 1.0", 1},
      {"BSpline 2", 1},
      {"LineSnap 2", 1},
      {"LineDelete 0 10", 1},
      {"SetCurLayer 10", 1},
      {"SetLayer 10", 1},
      {"CreatePolygons 2", 0},  // there are no lines to close
  };
  for (const auto& r : run) {
    SCOPED_TRACE(r.line);
    std::string refusal;
    // The size changes: 24 x 16 transposes to 16 x 24, a quarter turn gives 24 x 16, and the crop
    // keeps 12 columns of the 16 rows.
    EXPECT_EQ(doc.RunMacroCommand(r.line, &refusal), r.result);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(doc.m_image.bitsPerSample, 16);
    covered.push_back(FindDocumentCommand(ParseScriptLine(r.line).command)->name);
  }
  EXPECT_EQ(doc.m_image.width, 12);
  EXPECT_TRUE(std::filesystem::exists(dir.file("deep_0.tif")));
  for (const CDocCommand& c : DocumentCommands())
    EXPECT_NE(std::find(covered.begin(), covered.end(), c.name), covered.end()) << c.name;

  // Converted to grey it is 8-bit, as the window's 16 位灰度 -> 8 位灰度
  // makes it; the 8-bit commands then run.
  CQznDoc same;
  // A copy converted directly with ConvertGrey16ToGrey gives the expected bytes for the script's
  // "ImageConvert Greyscale".
  ASSERT_TRUE(same.m_image.CopyFrom(doc.m_image, 1, 1));
  ASSERT_EQ(same.ConvertGrey16ToGrey(), 1);
  std::string refusal;
  EXPECT_EQ(doc.RunMacroCommand("ImageConvert Greyscale", &refusal), 1);
  EXPECT_EQ(refusal, "");
  ASSERT_EQ(doc.m_image.bitsPerSample, 8);
  EXPECT_EQ(std::vector<BYTE>(doc.m_image.pixels, doc.m_image.pixels + doc.m_image.GetImageBytes()),
            std::vector<BYTE>(same.m_image.pixels, same.m_image.pixels + same.m_image.GetImageBytes()));
  EXPECT_EQ(doc.RunMacroCommand("ImageNegate", &refusal), 1);
  EXPECT_EQ(refusal, "");
}

TEST(BatchScriptFiles, WrittenAndReadBackUnchanged) {
  TempDir dir;
  const std::string path = dir.file("s.cmd");
  // The lines cover a Chinese comment, an empty line, a 1000-character line and a quoted Windows
  // path with non-ASCII characters. All must come back byte for byte.
  const std::vector<std::string> script = {"; 你的命令在这里", "ImageFlip Vertical", "", std::string(1000, 'x'),
                                           "LoadColorFeature \"C:\\地图\\a.clf\""};
  ASSERT_EQ(CQznDoc::WriteMacroFile(script, path), 1);
  const std::string bytes = qzntest::ReadFileText(path);
  EXPECT_NE(bytes.find("ImageFlip Vertical\r\n"), std::string::npos);  // CRLF, code page 936
  std::vector<std::string> back;
  // ReadMacroFile returns the number of lines it read, here 5.
  EXPECT_EQ(CQznDoc::ReadMacroFile(back, path), 5);
  EXPECT_EQ(back, script);
}

TEST(BatchScriptFiles, ReadingStripsLineEndsAndAppends) {
  TempDir dir;
  const std::string path = dir.file("mixed.cmd");
  // The line endings are mixed: CRLF, LF, and CR CR LF. The last line is 600 characters with no
  // ending at all.
  qzntest::WriteFileText(path, "ImageNegate\r\nImageTranspose\nImageFlip Hor\r\r\n" + std::string(600, 'y'));
  std::vector<std::string> script = {"first"};
  // Lines are appended after the existing "first". The count of 4 is the lines read, not the new
  // size of the vector. Both carriage returns before the LF are stripped, with no empty line left
  // between them.
  EXPECT_EQ(CQznDoc::ReadMacroFile(script, path), 4);
  EXPECT_EQ(script, (std::vector<std::string>{"first", "ImageNegate", "ImageTranspose", "ImageFlip Hor",
                                              std::string(600, 'y')}));
}

TEST(BatchScriptFiles, FilesThatCannotBeUsedAreReported) {
  CScriptedHost ui;
  CHostScope scope(&ui);
  TempDir dir;
  std::vector<std::string> script;
  // A missing file and a directory that does not exist each give 0 and post one message, in this
  // order.
  EXPECT_EQ(CQznDoc::ReadMacroFile(script, dir.file("missing.cmd")), 0);
  EXPECT_EQ(CQznDoc::WriteMacroFile({"x"}, dir.file("no/such/dir/s.cmd")), 0);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "打开宏文件出错。");
  EXPECT_EQ(ui.messages[1].text, "打开宏文件出错。没有保存。");
}

// ---- every command on a generated scan --------------------------------------------

namespace {

// The generator is looked for under the build directory, next to the benchmarks it is built with.
std::string Scangen() { return std::string(QZN_BINARY_DIR) + "/bench/scangen"; }

}  // namespace

TEST(BatchScriptRun, EveryCommandOnAGeneratedScan) {
  QZN_REQUIRE_ORACLE(std::filesystem::exists(Scangen()), "scangen (built with the benchmarks)")
  QZN_REQUIRE_PROGRAM("convert");
  CScriptedHost host;  // records, shows nothing
  CHostScope scope(&host);
  TempDir dir;
  const std::string grey = dir.file("scan.tif");
  // A 400 x 300 grey scan is generated from seed 5, so every run sees the same picture.
  ASSERT_EQ(qzntest::RunCommand(Scangen() + " --width 400 --height 300 --seed 5 -o " + grey + " >/dev/null"), 0);
  // The colour commands need a colour scan: the same picture as RGB.
  const std::string rgb = dir.file("colour.tif");
  // ImageMagick converts the scan to RGB, because the colour commands need three planes.
  ASSERT_EQ(qzntest::RunCommand("convert " + grey + " -type TrueColor " + rgb), 0);
  CColorFeatureArray features;
  features.Add(CColorFeature{30, 10, 30, 10, 30, 10});
  ASSERT_EQ(features.WriteFile(dir.file("ink.clf")), 1);

  // Classification runs on its own document, since the main script turns the RGB scan to palette
  // and then to grey before any later command.
  const std::vector<std::string> colourScript = {
      "ImageClassification 4 8",
  };
  // The order matters. The colour commands come first while the image is still colour, and
  // Greyscale then leaves grey for the rest. Cropping 400 x 300 by 2..398 and 2..298 gives 396 x
  // 296, halving gives 198 x 148, and doubling gives 396 x 296 again. The layer is set before
  // Vectorize so the lines land on Contours. BiLevel comes before the 1-bit despeckle and
  // smoothing, and the final Greyscale turns the 1-bit image back to grey.
  const std::vector<std::string> script = {
      "; every command of the language",
      "LoadColorFeature \"" + dir.file("ink.clf") + "\"",
      "ImageConvert Color8",
      "ImageConvert Greyscale",
      "ImageSetThresh 0 128",
      "ImageSetROI 0 0 399 299",
      "ImageFlip Vertical",
      "ImageFlip Horizontal",
      "ImageTranspose",
      "ImageTranspose",
      "ImageNegate",
      "ImageNegate",
      "ImageRotate 90",
      "ImageRotate -90",
      "ImageSmooth Median",
      "ImageSmooth Average",
      "ImageDespeckle",
      "MapPixels 250 255 255",
      "ImageRemoveBackground 15",
      "ImageCrop 2 2 398 298",
      "ImageResample Down 2",
      "ImageResample Up 2",
      "SaveImage",
      "SetCurLayer Contours",
      "Vectorize Map Center UserThresh",
      "LineSmooth 1.0",
      "BSpline 2",
      "LineSnap 2.0",
      "LineDelete 0 3",
      "SetLayer Contours",
      "CreatePolygons 2",
      "ImageEdge Sobel",
      "ImageEdge gradient",
      "ImagePropagate",
      "ImageConvert BiLevel",
      "ImageDespeckle",
      "ImageSmooth Median",
      "ImageConvert Greyscale",
  };
  {
    CQznDoc doc;
    CQuietScope quiet;
    ASSERT_EQ(doc.OnOpenDocument(rgb), 1);
    ASSERT_TRUE(doc.IsRgbImage());
    for (const std::string& line : colourScript) EXPECT_EQ(doc.RunMacroCommand(line), 1) << line;
    EXPECT_TRUE(doc.IsClassifiedImage());
  }
  CQznDoc doc;
  CQuietScope quiet;
  ASSERT_EQ(doc.OnOpenDocument(rgb), 1);
  std::vector<BYTE> unturned;
  auto pixels = [&] { return std::vector<BYTE>(doc.m_image.pixels, doc.m_image.pixels + doc.m_image.GetImageBytes()); };
  for (const std::string& line : script) {
    // The pixels are saved just before the quarter turn, so the turn back can be compared with
    // them.
    if (line == "ImageRotate 90") unturned = pixels();
    EXPECT_EQ(doc.RunMacroCommand(line), 1) << line;
    // A quarter turn and its way back give the scan as it was.
    if (line == "ImageRotate -90") {
      EXPECT_TRUE(pixels() == unturned);
    }
  }
  EXPECT_TRUE(doc.IsGreyImage());
  EXPECT_EQ(doc.m_image.width, 396);
  EXPECT_EQ(doc.m_image.height, 296);
  // SaveImage without Overwrite wrote beside the opened colour.tif.
  EXPECT_TRUE(std::filesystem::exists(dir.file("colour_0.tif")));
  // Lines come out: ten from this scan (quarter turns that each added a
  // line of white once gave a few more).
  EXPECT_GE(doc.m_lines.GetCount(), 10);
  std::string layer;
  doc.m_layers.GetLayerName(layer, doc.m_lines.GetHead()->m_nLayer);
  EXPECT_EQ(layer, "Contours");
  // The commands after SaveImage changed the image again, so the flag is set at the end.
  EXPECT_EQ(doc.m_nImageModified, 1);
}
