// The help book's sources and the program that makes the book from them:
// a page's outline as the build reads it, book.txt naming every page once,
// the pages' headings naming only menu commands and dialogs the program has,
// and the book maker's index, links and refusals on small pages of its own.
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/helpbook.h"
#include "resources/menus.h"
#include "tests/support/testutil.h"

using namespace qzn;

namespace {

namespace fs = std::filesystem;

fs::path HelpSources() { return fs::path(QZN_SOURCE_DIR) / "resources" / "help"; }

std::vector<std::string> BookList() {
  return res::ReadHelpBookList(qzntest::ReadFileText((HelpSources() / res::kHelpBookList).string()));
}

// Every text of the message catalogue: the string literals of
// resources/messages_*.h, adjacent ones joined as the compiler joins them,
// without the blanks at their ends.
std::set<std::string> CatalogueTexts() {
  std::set<std::string> texts;
  for (const auto& entry : fs::directory_iterator(fs::path(QZN_SOURCE_DIR) / "resources")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("messages_", 0) != 0 || entry.path().extension() != ".h") continue;
    const std::string source = qzntest::ReadFileText(entry.path().string());
    std::string text;
    bool open = false;  // a literal was read and may go on in the next one
    for (std::size_t i = 0; i < source.size(); ++i) {
      const char c = source[i];
      if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
        i = source.find('\n', i);
        if (i == std::string::npos) break;
        continue;
      }
      if (c == '"') {
        for (++i; i < source.size() && source[i] != '"'; ++i) {
          if (source[i] == '\\' && i + 1 < source.size()) {
            ++i;
            text += source[i] == 'n' ? '\n' : source[i] == 't' ? '\t' : source[i];
          } else {
            text += source[i];
          }
        }
        open = true;
        continue;
      }
      if (open && c != ' ' && c != '\n' && c != '\t') {
        const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        if (first != std::string::npos) texts.insert(text.substr(first, last - first + 1));
        text.clear();
        open = false;
      }
    }
  }
  return texts;
}

// Every level of every menu path as the menu shows it: without the "&"
// and the key after "\t".
std::set<std::string> MenuLabels() {
  std::set<std::string> labels;
  std::vector<std::span<const res::MenuItem>> menus = {res::MainMenu(), res::View3DMenu(),
                                                       res::ContextMenu(res::kMenuDefaultImage),
                                                       res::ContextMenu(res::kMenuDefaultLines)};
  for (int tool : {res::kMenuNoteTool, res::kMenuLineTool, res::kMenuControlPointTool, res::kMenuPointTool,
                   res::kMenuImageTool, res::kMenuTextBlockTool, res::kMenuMergeTool, res::kMenuAngleTool})
    menus.push_back(res::ToolContextMenu(tool));
  for (const auto& menu : menus)
    for (const res::MenuItem& item : menu)
      for (std::string level : res::SplitMenuPath(item.path)) {
        level = level.substr(0, level.find('\t'));
        std::erase(level, '&');
        if (level != "-") labels.insert(level);
      }
  return labels;
}

// A heading written as a menu shows a command: ending in a letter in
// brackets ("(V)") or in "...", or both.
bool LabelShaped(const std::string& heading) {
  std::string h = heading;
  if (h.size() > 3 && h.compare(h.size() - 3, 3, "...") == 0) return true;
  return h.size() >= 3 && h.back() == ')' && h[h.size() - 3] == '(' && std::isalnum(static_cast<unsigned char>(h[h.size() - 2]));
}

}  // namespace

TEST(HelpSources, APagesOutlineIsItsTitleHeadingsAndIndexWords) {
  const struct {
    const char* what;
    const char* markdown;
    std::string title;
    std::vector<std::string> pageTerms;
    std::vector<std::pair<int, std::string>> headings;
    std::vector<std::vector<std::string>> terms;
    bool broken;
  } cases[] = {
      {"title, sections and words",
       "# 主窗口\n<!-- 索引: 界面；窗口 -->\n\n正文\n\n## 缩放 ##\n\n<!-- 索引：放大; 缩小 -->\n"
       "<!-- 索引: F2 -->\n### 鸟瞰窗\n#### 细节\n",
       "主窗口",
       {"界面", "窗口"},
       {{2, "缩放"}, {3, "鸟瞰窗"}},
       {{"放大", "缩小", "F2"}, {}},
       false},
      {"headings in fenced code are none", "# 页\n```\n## 不是\n```\n## 是\n", "页", {}, {{2, "是"}}, {{}}, false},
      {"other comments are left alone", "# 页\n正文\n<!-- 别的 -->\n", "页", {}, {}, {}, false},
      {"no title", "正文\n# 页\n", "", {}, {}, {}, true},
      {"a second title", "# 页\n# 又一页\n", "页", {}, {}, {}, true},
      {"words not under a heading", "# 页\n正文\n<!-- 索引: 词 -->\n", "页", {}, {}, {}, true},
      {"a fence left open", "# 页\n```\n## x\n", "页", {}, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const res::HelpPageOutline page = res::ReadHelpPageOutline(c.markdown);
    EXPECT_EQ(!page.error.empty(), c.broken) << page.error;
    if (c.broken) continue;
    EXPECT_EQ(page.title, c.title);
    EXPECT_EQ(page.terms, c.pageTerms);
    ASSERT_EQ(page.headings.size(), c.headings.size());
    for (std::size_t i = 0; i < c.headings.size(); ++i) {
      EXPECT_EQ(page.headings[i].level, c.headings[i].first);
      EXPECT_EQ(page.headings[i].text, c.headings[i].second);
      EXPECT_EQ(page.headings[i].terms, c.terms[i]);
    }
  }
  EXPECT_EQ(res::ReadHelpBookList("# 说明\n\nwindow.md\r\n  open.md  \n"),
            (std::vector<std::string>{"window.md", "open.md"}));
}

TEST(HelpSources, TheBookListsEveryPageOnceAndEveryPageKeepsTheRules) {
  const std::vector<std::string> listed = BookList();
  ASSERT_FALSE(listed.empty());
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(HelpSources()))
    if (entry.path().extension() == ".md") files.insert(entry.path().filename().string());
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), files) << "book.txt and the pages of resources/help";
  EXPECT_EQ(listed.size(), files.size()) << "a page listed twice";
  std::set<std::string> titles;
  for (const std::string& name : listed) {
    const res::HelpPageOutline page = res::ReadHelpPageOutline(qzntest::ReadFileText((HelpSources() / name).string()));
    EXPECT_EQ(page.error, "") << name;
    EXPECT_TRUE(titles.insert(page.title).second) << name << ": a title another page has";
  }
  // The help opens on the main window's page.
  EXPECT_EQ(listed.front(), "window.md");
}

// The pages never name a command or a dialog the program does not have:
// a heading in a label's shape is a menu's label or a text of the
// catalogue, and so is every "###" heading of the reference pages (one a
// menu's commands, menu-*.md, or a group of dialogs, dialogs-*.md).
TEST(HelpSources, HeadingsNameOnlyCommandsAndDialogsThatExist) {
  const std::set<std::string> labels = MenuLabels(), catalogue = CatalogueTexts();
  ASSERT_TRUE(labels.count("自动矢量化(V)..."));
  ASSERT_TRUE(labels.count("编辑线段"));  // a submenu
  ASSERT_TRUE(catalogue.count("设置图像阈值"));
  auto unknown = [&](const std::string& name, const res::HelpPageOutline& page) {
    const bool reference = name.rfind("menu-", 0) == 0 || name.rfind("dialogs-", 0) == 0;
    std::vector<std::string> bad;
    for (const res::HelpHeading& h : page.headings)
      if ((LabelShaped(h.text) || (reference && h.level == 3)) && !labels.count(h.text) && !catalogue.count(h.text))
        bad.push_back(h.text);
    return bad;
  };
  // The rule on headings of each kind.
  const res::HelpPageOutline sample = res::ReadHelpPageOutline(
      "# 页\n## 自动矢量化(V)...\n## 设置图像阈值\n## 矢量化的步骤\n## 自动矢量化...\n### 新建\n### 旧建\n");
  EXPECT_EQ(unknown("vectorize.md", sample), std::vector<std::string>{"自动矢量化..."});
  EXPECT_EQ(unknown("menu-edit.md", sample), (std::vector<std::string>{"自动矢量化...", "旧建"}));
  for (const std::string& name : BookList()) {
    const res::HelpPageOutline page = res::ReadHelpPageOutline(qzntest::ReadFileText((HelpSources() / name).string()));
    EXPECT_EQ(unknown(name, page), std::vector<std::string>{}) << name << ": no menu command or text of the program";
  }
}

// The two pages that tell what 图像 > 去斑 does say the same as
// CQznDoc::DespeckleImage does: the 3 x 3 median for grey and RGB scans,
// the bilevel despeckle for 1-bit ones. No sentence naming the median
// names 1-bit (单色) scans, and each page names both filters.
TEST(HelpSources, BothPagesOnDespeckleNameTheFilterEachImageKindGets) {
  const struct {
    const char* page;
    const char* from;  // where the command's text starts
  } pages[] = {{"menu-image.md", "### 去斑(D)"}, {"image-cleanup.md", "**图像 > 去斑(D)**"}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const std::string text = qzntest::ReadFileText((HelpSources() / p.page).string());
    const std::size_t at = text.find(p.from);
    ASSERT_NE(at, std::string::npos);
    const std::string part = text.substr(at, text.find("\n\n", text.find("\n\n", at) + 2) - at);
    EXPECT_NE(part.find("3 × 3 的中值滤波"), std::string::npos) << part;
    EXPECT_NE(part.find("单色图像"), std::string::npos) << part;
    for (std::size_t start = 0, end; start < part.size(); start = end + 1) {
      end = part.find("。", start);
      if (end == std::string::npos) end = part.size();
      const std::string sentence = part.substr(start, end - start);
      if (sentence.find("中值") != std::string::npos) {
        EXPECT_EQ(sentence.find("单色"), std::string::npos) << sentence;
        EXPECT_NE(sentence.find("灰度"), std::string::npos) << sentence;
      }
    }
  }
}

// The book maker on pages of its own: the index names every place once,
// a name several places share being named with what each lies in (the page
// of that title keeping it alone, else the index word of that name, which
// may be given for one place only), and a word the page also has as a
// heading leading to the heading only; links to a page's heading lead to its
// anchor; Chinese text gets its line breaks, its emphasis and its
// searchable copy; and a
// source that breaks the rules stops the build.
TEST(HelpBookMaker, NamesEveryIndexPlaceOnceAndStopsOnBrokenSources) {
  QZN_REQUIRE_PROGRAM("cmark-gfm");
  const std::string maker = std::string(QZN_BINARY_DIR) + "/qzn_make_help";
  ASSERT_TRUE(fs::is_regular_file(maker)) << maker;
  qzntest::TempDir dir;
  auto make = [&](const std::map<std::string, std::string>& pages, const std::string& list) {
    const fs::path src = dir.path() / "src", stage = dir.path() / "stage";
    fs::remove_all(src);
    fs::remove_all(stage);
    fs::create_directories(src);
    for (const auto& [name, text] : pages) qzntest::WriteFileText((src / name).string(), text);
    qzntest::WriteFileText((src / "book.txt").string(), list);
    return qzntest::RunCommand(maker + " cmark-gfm " + src.string() + " " + stage.string() + " " +
                               (dir.path() / "files").string() + " 2>/dev/null");
  };
  const std::map<std::string, std::string> good = {
      {"a.md",
       "# 阈值\n<!-- 索引: 编辑点；草图 -->\n\n## 编辑点\n\n### 新建\n\n## 控制点编辑\n<!-- 索引: 控制点 -->\n\n### 新建\n\n"
       "先设置阈值，再矢量化。\n见[乙页的阈值](<b.md#阈值 设置>)和[本页](#编辑点)。\n"},
      {"b.md", "# 乙\n\n## 阈值 设置\n\n<!-- 索引: 阈值；门限 -->\n\n正文 \"引号\" a > b\n\n## 控制点\n\n选择**文件 > 输出(E)...**把数据写出，*“斜体”*也是。\n"},
  };
  ASSERT_EQ(make(good, "a.md\nb.md\n"), 0);
  const std::string stage = (dir.path() / "stage").string();
  std::map<std::string, std::string> index;  // name: place
  const std::string hhk = qzntest::ReadFileText(stage + "/index.hhk");
  const std::regex item("<param name=\"Name\" value=\"([^\"]*)\"><param name=\"Local\" value=\"([^\"]*)\">");
  for (std::sregex_iterator it(hhk.begin(), hhk.end(), item), end; it != end; ++it)
    EXPECT_TRUE(index.emplace((*it)[1].str(), (*it)[2].str()).second) << (*it)[1].str() << " twice";
  const std::map<std::string, std::string> want = {
      {"阈值", "a.html"},          {"编辑点", "a.html#s1"},        {"新建 (编辑点)", "a.html#s2"},
      {"控制点编辑", "a.html#s3"}, {"新建 (控制点编辑)", "a.html#s4"}, {"乙", "b.html"},
      {"阈值 设置", "b.html#s1"},  {"阈值 (阈值 设置)", "b.html#s1"}, {"门限", "b.html#s1"},
      {"草图", "a.html"},          {"控制点", "a.html#s3"},        {"控制点 (乙)", "b.html#s2"},
  };
  EXPECT_EQ(index, want);
  const std::string a = qzntest::ReadFileText(stage + "/a.html"), b = qzntest::ReadFileText(stage + "/b.html");
  EXPECT_NE(a.find("href=\"b.html#s1\""), std::string::npos);
  EXPECT_NE(a.find("href=\"a.html#s1\""), std::string::npos);
  // The two lines of the paragraph joined, a break after each character
  // but none before the comma; the page's text once more, whole.
  EXPECT_NE(a.find("先<wbr>设<wbr>置<wbr>阈<wbr>值，<wbr>再<wbr>矢<wbr>量<wbr>化。<wbr>见"), std::string::npos) << a;
  EXPECT_NE(a.find("先设置阈值，再矢量化。见乙页的阈值和本页。"), std::string::npos) << a;
  EXPECT_NE(b.find("正<wbr>文 \"引<wbr>号\" a > b"), std::string::npos) << b;
  // Bold and italic text between Latin punctuation and Chinese characters
  // opens and closes, with nothing left of the marks that let it.
  EXPECT_NE(b.find("<strong>文<wbr>件 > 输<wbr>出(E)...</strong>"), std::string::npos) << b;
  EXPECT_NE(b.find("<em>“斜<wbr>体”</em>"), std::string::npos) << b;
  EXPECT_EQ(b.find('*'), std::string::npos) << b;
  EXPECT_EQ(b.find("\u2E31"), std::string::npos) << b;

  const struct {
    const char* what;
    std::map<std::string, std::string> pages;
    std::string list;
  } broken[] = {
      {"a page listed but missing", {{"a.md", "# 甲\n"}}, "a.md\nb.md\n"},
      {"no title", {{"a.md", "正文\n"}}, "a.md\n"},
      {"a link to no page", {{"a.md", "# 甲\n[x](c.md)\n"}}, "a.md\n"},
      {"a link to no heading", {{"a.md", "# 甲\n[x](a.md#乙)\n"}}, "a.md\n"},
      {"a heading with markup", {{"a.md", "# 甲\n## *乙*\n"}}, "a.md\n"},
      {"two places named alike", {{"a.md", "# 甲\n## 乙\n### 丙\n### 丙\n"}}, "a.md\n"},
      {"one index word for two places",
       {{"a.md", "# 甲\n<!-- 索引: 词 -->\n"}, {"b.md", "# 乙\n## 丙\n<!-- 索引: 词 -->\n"}},
       "a.md\nb.md\n"},
      {"two pages of one title", {{"a.md", "# 甲\n"}, {"b.md", "# 甲\n"}}, "a.md\nb.md\n"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(make(c.pages, c.list), 0);
  }
}
