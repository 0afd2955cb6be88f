// The grey speckled scan (tests/fixtures/grey-despeckle) and what despeckling
// it must give, worked out by scipy: its 3 x 3 median, read from the file by
// Pillow, with the edge pixels repeated beyond the image (scipy's "nearest";
// for a 3 x 3 window its default "reflect" is the same). The oracle also
// counts the specks (dark pixels with no dark neighbour) and the drawing's
// pieces (dark areas of more than one pixel) before and after.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/rasterimage.h"
#include "tests/support/testutil.h"

namespace qzntest {

inline std::string SpeckledGreyScan() { return SourcePath("tests/fixtures/grey-despeckle/grey-speckle-300x200.png"); }

struct SpeckleOracle {
  std::vector<std::uint8_t> median;  // row after row, width bytes a row
  int specksBefore = -1, specksAfter = -1, piecesBefore = -1, piecesAfter = -1;
};

// Empty `median` when the oracle could not run (the test has failed then).
inline SpeckleOracle RunSpeckleOracle(const std::string& image) {
  TempDir dir;
  const std::string out = dir.file("median.raw"), py = dir.file("median.py");
  WriteFileText(py,
                "import sys\n"
                "import numpy as np\n"
                "from PIL import Image\n"
                "from scipy import ndimage\n"
                "a = np.asarray(Image.open(sys.argv[1]).convert('L'))\n"
                "m = ndimage.median_filter(a, 3, mode='nearest')\n"
                "m.tofile(sys.argv[2])\n"
                "def count(img):\n"
                "    lab, n = ndimage.label(img < 128, structure=np.ones((3, 3)))\n"
                "    sizes = np.bincount(lab.ravel())[1:]\n"
                "    return int((sizes == 1).sum()), int((sizes > 1).sum())\n"
                "print(*count(a), *count(m))\n");
  std::string text;
  const int rc = RunCommand(Python() + " '" + py + "' '" + image + "' '" + out + "' 2>&1", &text);
  EXPECT_EQ(rc, 0) << text;
  SpeckleOracle o;
  if (rc != 0) return o;
  std::istringstream in(text);
  in >> o.specksBefore >> o.piecesBefore >> o.specksAfter >> o.piecesAfter;
  o.median = ReadFileBytes(out);
  return o;
}

// The 8-bit grey image's pixels, row after row without padding.
inline std::vector<std::uint8_t> GreyPixels(const qzn::CRasterImage& image) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < image.height; ++y) {
    const qzn::BYTE* row = image.GetRow(y);
    out.insert(out.end(), row, row + image.width);
  }
  return out;
}

// The despeckled scan is scipy's median, pixel for pixel: every speck has
// gone and the drawing's pieces are all there.
inline void ExpectDespeckledAsScipy(const qzn::CRasterImage& result) {
  ASSERT_TRUE(result.IsGrey());
  const SpeckleOracle o = RunSpeckleOracle(SpeckledGreyScan());
  ASSERT_EQ(o.median.size(), static_cast<std::size_t>(result.width) * result.height);
  EXPECT_GT(o.specksBefore, 100);
  EXPECT_EQ(o.specksAfter, 0);
  EXPECT_EQ(o.piecesBefore, 2);  // the V and the ellipse
  EXPECT_EQ(o.piecesAfter, o.piecesBefore);
  const std::vector<std::uint8_t> ours = GreyPixels(result);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != o.median[i];
  EXPECT_EQ(differ, 0u) << "pixels unlike scipy's median";
}

#define QZN_REQUIRE_SPECKLE_ORACLE() QZN_REQUIRE_PYTHON_MODULES("numpy", "scipy", "PIL")

}  // namespace qzntest
