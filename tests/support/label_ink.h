// Where drawn labels put their ink against the points they belong to: every
// pixel of the text's colour (antialiased edges included) goes to the
// nearest label point and is measured along that label's baseline and up
// from it (draw the labels one at a time where they come near each other). A label drawn as CAD programs draw it starts at its point, runs
// along its direction and stands on its baseline.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace qzntest {

struct LabelAt {
  double x, y;   // the insertion point, in the picture's pixels
  double angle;  // degrees, counter-clockwise as the picture is seen (its y points down)
};

struct LabelInk {
  int pixels = 0;
  double alongMin = std::numeric_limits<double>::infinity(), alongMax = -alongMin;
  double upMin = alongMin, upMax = -alongMin;
};

// Calls look(i) for each note of the list with only the i-th note's text
// kept (a note without text draws nothing), so that each label's ink is its
// own wherever labels come near each other; the texts come back after.
template <class Notes, class Look>
void EachLabelAlone(Notes& notes, Look&& look) {
  std::vector<std::string> texts;
  for (auto* n : notes) texts.push_back(n->m_strText);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::size_t k = 0;
    for (auto* n : notes) n->m_strText = k++ == i ? texts[i] : std::string();
    look(i);
  }
  std::size_t k = 0;
  for (auto* n : notes) n->m_strText = texts[k++];
}

// The annotations' blue over white, down to a quarter of full cover.
inline bool Bluish(int r, int g, int b) { return b > r + 60 && b > g + 60; }

// rgb: 3 bytes a pixel, rows top first, no padding.
inline std::vector<LabelInk> InkOfLabels(const std::uint8_t* rgb, int width, int height,
                                         const std::vector<LabelAt>& labels, bool (*isText)(int, int, int) = Bluish) {
  std::vector<LabelInk> ink(labels.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgb + 3 * (static_cast<std::size_t>(y) * width + x);
      if (!isText(p[0], p[1], p[2])) continue;
      std::size_t nearest = 0;
      for (std::size_t i = 1; i < labels.size(); ++i)
        if (std::hypot(x - labels[i].x, y - labels[i].y) < std::hypot(x - labels[nearest].x, y - labels[nearest].y))
          nearest = i;
      const LabelAt& l = labels[nearest];
      const double a = l.angle * std::numbers::pi / 180.0;
      // The pixel's centre; along (cos a, -sin a), up (-sin a, -cos a).
      const double dx = x + 0.5 - l.x, dy = y + 0.5 - l.y;
      const double along = dx * std::cos(a) - dy * std::sin(a), up = -dx * std::sin(a) - dy * std::cos(a);
      LabelInk& k = ink[nearest];
      ++k.pixels;
      k.alongMin = std::min(k.alongMin, along), k.alongMax = std::max(k.alongMax, along);
      k.upMin = std::min(k.upMin, up), k.upMax = std::max(k.upMax, up);
    }
  return ink;
}

// The label starts at its point (give or take a glyph's side bearing, a
// tenth of its height at most, and a pixel or two), runs at least `run` pixels along its direction, and stands on its
// baseline: its ink rises most of the text's height above it (the height of
// its capitals; Chinese characters stand a fifth higher) and dips below it
// by no more than a descent.
inline void ExpectStandsOnItsPoint(const LabelInk& ink, double textHeight, double run) {
  ASSERT_GT(ink.pixels, 20);
  EXPECT_GE(ink.alongMin, -2.0);
  EXPECT_LE(ink.alongMin, 0.1 * textHeight + 2.0);
  EXPECT_GE(ink.alongMax, run);
  EXPECT_GE(ink.upMax, 0.5 * textHeight);
  EXPECT_LE(ink.upMax, 1.25 * textHeight + 1.5);
  EXPECT_GE(ink.upMin, -0.3 * textHeight - 1.5);
}

}  // namespace qzntest
