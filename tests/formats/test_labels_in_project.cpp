// Labels of CAD drawings kept through the project file: every letter a
// drawing's TEXT holds (%%c read as Ø, ñ, ⌀, an emoji, Ł) comes back from a
// saved project as ezdxf reads it from the drawing.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/formats/import_test_util.h"

namespace {

using namespace qzn;
using importtest::ImportTest;

class LabelsInProject : public ImportTest {};

// ezdxf's plain text of every TEXT of a drawing, one a line, in file order.
constexpr const char* kPlainTexts = R"PY(
import sys
import ezdxf
for t in ezdxf.readfile(sys.argv[1]).modelspace().query("TEXT"):
    sys.stdout.buffer.write((t.plain_text() + "\n").encode("utf-8"))
)PY";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(LabelsInProject, EveryLetterOfADrawingsLabelsComesBackFromTheProject) {
  QZN_REQUIRE_PYTHON_MODULES("ezdxf");
  for (const char* name : {"diam.dxf", "intl.dxf", "utf8-texts-outside-cp936.dxf"}) {
    SCOPED_TRACE(name);
    const std::string drawing = qzntest::SourcePath(std::string("tests/fixtures/letters-in-notes/") + name);
    const std::vector<std::string> expected = Lines(importtest::RunOracle(dir, kPlainTexts, {drawing}));
    ASSERT_FALSE(expected.empty());

    CQznDoc imported;
    ASSERT_EQ(imported.ImportVectors(drawing, 0), 1);
    const std::string project = dir.file(std::string(name) + ".prj");
    ASSERT_EQ(imported.SaveProject(project), 1);
    CQznDoc back;
    ASSERT_EQ(back.ReadProject(project), 1);
    std::vector<std::string> texts;
    for (const CNote* n : back.m_notes) texts.push_back(n->m_strText);
    EXPECT_EQ(texts, expected);
  }
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
}

}  // namespace
