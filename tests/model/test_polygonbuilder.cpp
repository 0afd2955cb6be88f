// The polygon builder (splitting, short lines, pruning, walking), polygons
// of a layer, and line IDs from points and annotations; shapely's
// polygonize as the oracle on gap-free networks.
#include "model/polygonbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <sstream>

#include "model/chain_internal.h"
#include "model/note.h"
#include "model/ptlist.h"
#include "tests/model/lineops_test_util.h"

using namespace qzn;

namespace {

using lineops::Add;

// Every test that goes through this helper passes 7 as the fifth constructor argument. Build
// returns 1 on success and 0 on failure, and its result goes straight back to the caller.
int Build(CChainList& in, CChainList& out, int tolerance, int keep = 0, int split = 0) {
  CPolygonBuilder b(&in, &out, tolerance, keep, 7);
  return b.Build(split);
}

// The areas are sorted ascending so that comparisons do not depend on the order in which the
// builder emits polygons. The shapely comparison relies on this, because its script also prints
// sorted(p.area).
std::vector<double> Areas(const CChainList& list) {
  std::vector<double> a;
  for (const CChain* c : list) a.push_back(c->GetArea());
  std::sort(a.begin(), a.end());
  return a;
}

// Four two-point lines run round the 10 by 10 square from (0, 0). The left side ends at (0, gap)
// rather than (0, 0), so with gap 2 the outline is open by 2 pixels at the start.
void Square(CChainList& in, float gap = 0.0f) {
  Add(in, {{0, 0}, {10, 0}});
  Add(in, {{10, 0}, {10, 10}});
  Add(in, {{10, 10}, {0, 10}});
  Add(in, {CFPoint(0.0f, 10.0f), CFPoint(0.0f, gap)});
}

TEST(PolygonBuilder, FourLinesMeetingExactlyMakeOneSquare) {
  CChainList in, out;
  Square(in);
  // On success the polygon holds 5 vertices, the four corners plus the repeated first one, and
  // encloses 10 * 10 = 100.
  ASSERT_EQ(Build(in, out, 0), 1);
  ASSERT_EQ(out.GetCount(), 1);
  const CChain* p = out.GetHead();
  EXPECT_EQ(p->GetCount(), 5);
  EXPECT_TRUE(p->IsClosed(0));
  EXPECT_DOUBLE_EQ(p->GetArea(), 100.0);
}

TEST(PolygonBuilder, GapClosesOnlyWithinTheTolerance) {
  {
    CChainList in, out;
    Square(in, 2.0f);
    // The tolerance of 2 equals the gap, and that is enough to close the outline.
    ASSERT_EQ(Build(in, out, 2), 1);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_TRUE(out.GetHead()->IsClosed(0));
  }
  {
    CChainList in, out;
    Square(in, 2.0f);
    // With a tolerance of 1 the gap stays open, but Build still reports success. Because keep is
    // 0, the four unclosed lines do not come back in out.
    ASSERT_EQ(Build(in, out, 1), 1);
    EXPECT_EQ(out.GetCount(), 0);
  }
  {
    CChainList in, out;
    Square(in, 2.0f);
    // With keep set to 1, the same failed closure returns every input line to out.
    ASSERT_EQ(Build(in, out, 1, 1), 1);
    EXPECT_EQ(out.GetCount(), 4);  // kept unclosed
    for (const CChain* c : out) EXPECT_FALSE(c->IsClosed(0));
  }
}

TEST(PolygonBuilder, ClosedLinesAreTakenAsTheyAreAndOriented) {
  CChainList in, out;
  // The last vertex (1, 0) lies 1 from the first, so with tolerance 1 the ring counts as closed.
  // Before building, IsPositiveWinding reports 0 for this vertex order.
  CChain* ring = Add(in, {{0, 0}, {0, 20}, {20, 20}, {20, 0}, {1, 0}});  // closed within 1
  ASSERT_EQ(ring->IsPositiveWinding(), 0);
  ASSERT_EQ(Build(in, out, 1), 1);
  ASSERT_EQ(out.GetCount(), 1);
  // The very same chain object is moved into out rather than rebuilt. The builder closes it and
  // reverses it to positive winding in place.
  EXPECT_EQ(out.GetHead(), ring);
  EXPECT_TRUE(ring->IsClosed(0));
  EXPECT_EQ(ring->IsPositiveWinding(), 1);
}

TEST(PolygonBuilder, SpursAndShortLinesGoBeforeWalking) {
  CChainList in, out;
  Square(in);
  // The spur leaves the square's corner at (10, 10) and has a free end at (30, 25), so pruning
  // removes it.
  Add(in, {{10, 10}, {25, 25}, {30, 25}});                  // dangling spur
  // This line is 0.5 long, which is under tolerance + 1 = 1, so it is set aside before any
  // walking.
  Add(in, {CFPoint(50.0f, 50.0f), CFPoint(50.5f, 50.0f)});  // shorter than tolerance + 1
  ASSERT_EQ(Build(in, out, 0, 1), 1);
  ASSERT_EQ(out.GetCount(), 3);
  // The short line first, then the spur, then the polygon.
  EXPECT_EQ(out.GetHead()->GetCount(), 2);
  EXPECT_EQ(out.GetHead()->m_points.front(), CFPoint(50, 50));
  EXPECT_EQ(out.GetTail()->GetArea(), 100.0);
}

// A gap as large as an int goes: every line is shorter than it and kept
// unclosed, none of them taken for a piece of a polygon (the length bound,
// gap + 1, overflowed and kept them all).
TEST(PolygonBuilder, TheLargestGapLeavesEveryLineShorterThanIt) {
  CChainList in, out;
  Square(in);
  // With keep = 1, every one of the four lines comes back rather than being dropped.
  ASSERT_EQ(Build(in, out, INT_MAX, 1), 1);
  ASSERT_EQ(out.GetCount(), 4);
  // Each line still has only its two vertices, which shows that none was joined to another or
  // closed.
  for (const CChain* c : out) EXPECT_EQ(c->GetCount(), 2);
}

TEST(PolygonBuilder, CrossingLinesSplitAtTheExactCrossing) {
  CChainList in, out;
  // The third argument sets m_fID, and later checks show that each split piece keeps it. The two
  // diagonals cross at (5, 5).
  Add(in, {{0, 0}, {10, 10}}, 3);
  Add(in, {{0, 10}, {10, 0}}, 4);
  // The builder is built by hand here so that SplitAtIntersections can be called on its own. It
  // moves every piece from in to out and leaves in empty.
  CPolygonBuilder b(&in, &out, 0, 0, 0);
  EXPECT_EQ(b.SplitAtIntersections(), 1);
  EXPECT_TRUE(in.IsEmpty());
  ASSERT_EQ(out.GetCount(), 4);
  int shared = 0;
  for (const CChain* c : out) {
    EXPECT_EQ(c->GetCount(), 2);
    shared += c->HasVertex(CFPoint(5, 5));
  }
  // Each of the four halves ends at the crossing, so all four report (5, 5) as a vertex.
  EXPECT_EQ(shared, 4);
  // Both pieces of the first line come before those of the second, and each keeps its parent's ID
  // (3, then 4).
  EXPECT_EQ(out.GetHead()->m_fID, 3.0f);
  EXPECT_EQ(out.GetTail()->m_fID, 4.0f);
}

TEST(PolygonBuilder, EndsWithinTheGapMeetAtOneNode) {
  // Three bowed lines from about (30, 3) to about (19, 18), their ends up to
  // 4 pixels apart with node squares that touch: the ends of each group are
  // one node, drawn to the point most of them share (the least key among
  // equals), and the lines enclose two cells between them, which share those
  // two vertices exactly.
  CChainList in, out;
  Add(in, {{32, 3}, {40, 10}, {21, 17}});
  Add(in, {{33, 3}, {30, 10}, {19, 19}});
  Add(in, {{29, 3}, {20, 10}, {17, 18}});
  Add(in, {{33, 3}, {50, 3}});  // a spur, so that (33, 3) holds two ends
  // The tolerance of 3 lets ends up to 3 apart on each axis join. Keep = 1 returns the spur
  // instead of dropping it.
  ASSERT_EQ(Build(in, out, 3, 1), 1);
  int polygons = 0;
  for (const CChain* p : out) {
    // Only the spur stays unclosed, and its ends were not drawn to any node.
    if (!p->IsClosed(0)) {
      // The spur goes back with the ends it came with.
      EXPECT_EQ(p->m_points.front(), CFPoint(33, 3));
      EXPECT_EQ(p->m_points.back(), CFPoint(50, 3));
      continue;
    }
    ++polygons;
    EXPECT_TRUE(p->HasVertex(CFPoint(33, 3)));
    EXPECT_TRUE(p->HasVertex(CFPoint(17, 18)));
    EXPECT_FALSE(p->HasVertex(CFPoint(29, 3)));
    EXPECT_FALSE(p->HasVertex(CFPoint(19, 19)));
  }
  EXPECT_EQ(polygons, 2);
}

TEST(PolygonBuilder, EmptyInputFails) {
  CChainList in, out;
  // Out already holds a line before the call. The check that follows shows that Build empties out
  // even when it fails on empty input.
  Add(out, {{0, 0}, {1, 1}});
  EXPECT_EQ(Build(in, out, 2), 0);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(PolygonBuilder, SharpestTurn) {
  // A quarter turn gives pi/2, taken here as acos(0).
  EXPECT_FLOAT_EQ(CPolygonBuilder::TurnAngle({0, 0}, {1, 0}, {0, 1}), static_cast<float>(std::acos(0.0)));
  // When the path reverses onto itself, the test expects exactly 3.14158f.
  EXPECT_FLOAT_EQ(CPolygonBuilder::TurnAngle({0, 0}, {1, 0}, {-1, 0}), 3.14158f);
  // When the first two points coincide there is no incoming direction, and the angle is 0.
  EXPECT_FLOAT_EQ(CPolygonBuilder::TurnAngle({0, 0}, {0, 0}, {1, 0}), 0.0f);
  // Arriving at (0, 0) from (10, 0): the way back points to +x.
  const std::vector<POINT> c = {{0, 10}, {-10, 0}, {0, -10}};
  // Of the three candidates (0, 10), (-10, 0) and (0, -10), index 2 is chosen.
  const std::int64_t pick = CPolygonBuilder::ChooseSharpestTurn({0, 0}, {10, 0}, c);
  EXPECT_EQ(pick, 2);
  // Equal candidates: the last one wins.
  EXPECT_EQ(CPolygonBuilder::ChooseSharpestTurn({0, 0}, {10, 0}, {{0, 5}, {0, 9}}), 1);
}

// Rounds as the rule reads: all lines with a free end go together.
std::vector<std::vector<CFPoint>> PlainPrune(CChainList& in, int t) {
  // Lines are returned in the order they were removed, round by round, and in list order within
  // each round.
  std::vector<std::vector<CFPoint>> pruned;
  for (;;) {
    // The ends of all remaining lines are rounded to pixels once per round, before any line of
    // that round is removed.
    std::vector<POINT> ends;
    for (const CChain* c : in)
      for (const CFPoint& e : {c->m_points.front(), c->m_points.back()})
        ends.push_back(POINT{RoundPixel(e.x), RoundPixel(e.y)});
    // An end is counted if it lies within t of p on both axes, and the end itself is included. A
    // result of 1 therefore means no other end is near, so the end is free. For example, with t =
    // 1, ends at (3, 3) and (4, 4) count each other, but (6, 3) counts neither.
    auto count = [&](const CFPoint& e) {
      const POINT p{RoundPixel(e.x), RoundPixel(e.y)};
      int n = 0;
      for (const POINT& q : ends) n += std::abs(q.x - p.x) <= t && std::abs(q.y - p.y) <= t;
      return n;
    };
    // Free lines are collected before any is removed, so removals in a round do not change the
    // counts used in that same round.
    std::vector<POSITION> free;
    for (POSITION pos = in.GetHeadPosition(); pos;) {
      POSITION at = pos;
      const CChain* c = in.GetNext(pos);
      if (count(c->m_points.front()) == 1 || count(c->m_points.back()) == 1) free.push_back(at);
    }
    // The rounds stop as soon as no remaining line has a free end.
    if (free.empty()) return pruned;
    for (POSITION at : free) {
      pruned.push_back(in.GetAt(at)->m_points);
      in.RemoveAt(at);
    }
  }
}

TEST(PolygonBuilder, PruningAgreesWithPlainRounds) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    CChainList a, b, out;
    lineops::RandomNetwork(a, rng, 250, 2, 1, 1);
    // List b gets its own chains with the same points, so the reference rounds run on a list that
    // is independent of the builder's.
    for (const CChain* c : a) lineops::Add(b, c->m_points);
    // Seeds 1 to 8 give tolerances 1, 2, 0, 1, 2, 0, 1, 2.
    const int t = static_cast<int>(seed % 3);
    CPolygonBuilder builder(&a, &out, t, 1, 0);
    builder.PruneDanglingLines();
    const auto expected = PlainPrune(b, t);
    // The builder must move the pruned lines into out in the same order as the plain rounds. What
    // remains in a must match what remains in b.
    EXPECT_EQ(lineops::Vertices(out), expected) << "seed " << seed;
    EXPECT_EQ(lineops::Vertices(a), lineops::Vertices(b)) << "seed " << seed;
    // These two checks guard against a network where almost nothing is pruned, or almost nothing
    // survives, which would make the comparison empty.
    EXPECT_GT(expected.size(), 10u);
    EXPECT_GT(b.GetCount(), 10);
  }
}

// A gap-free network with all crossings on whole pixels: a frame, full-width
// and full-height lines, 45-degree chords and a few loose spurs, no two of
// them overlapping.
void IntegerNetwork(CChainList& in, std::mt19937& rng, std::ostringstream& wkt) {
  // The frame is 400 by 300. Both sizes are even, which the chord arithmetic below relies on.
  const int w = 400, h = 300;
  std::uniform_int_distribution<int> xs(1, w - 1), ys(1, h - 1), len(5, 60), cs(-100, 100);
  // This draws until it finds a value not yet used and records it. As a result, no two full-width
  // lines share a y, no two full-height lines share an x, and no two chords share an offset, so no
  // two lines overlap.
  auto distinct = [&](auto& dist, std::vector<int>& taken) {
    for (;;) {
      const int v = dist(rng);
      if (std::find(taken.begin(), taken.end(), v) == taken.end()) {
        taken.push_back(v);
        return v;
      }
    }
  };
  std::vector<int> takenX, takenY, takenC;
  // The frame is a single closed five-point line around the whole area.
  std::vector<std::vector<CFPoint>> lines = {{{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}};
  for (int i = 0; i < 4; ++i) {
    const float y = static_cast<float>(distinct(ys, takenY)), x = static_cast<float>(distinct(xs, takenX));
    lines.push_back({CFPoint(0.0f, y), CFPoint(static_cast<float>(w), y)});
    lines.push_back({CFPoint(x, 0.0f), CFPoint(x, static_cast<float>(h))});
  }
  for (int i = 0; i < 3; ++i) {
    // A chord y = x + c1 meets a chord y = -x + c2 + h at x = (c2 + h - c1) / 2. With c1, c2 and h
    // all even, that x is whole. For example, c1 = 20, c2 = -40 and h = 300 give x = 120, y = 140.
    const int c = 2 * distinct(cs, takenC);  // even: crossings of chords stay on whole pixels
    const int sign = i % 2 ? 1 : -1;
    // y = sign * x + c, clipped to the frame
    std::vector<CFPoint> pts;
    // The scan keeps only the whole-x points that fall inside the frame. The first and last of
    // them become the chord's ends, which clips the chord to the frame.
    for (int x = 0; x <= w; ++x) {
      const int y = sign * x + c + (sign < 0 ? h : 0);
      if (y >= 0 && y <= h) pts.push_back(CFPoint(x, y));
    }
    // A chord with fewer than two points inside the frame is dropped.
    if (pts.size() >= 2) lines.push_back({pts.front(), pts.back()});
  }
  // Spurs are horizontal, 5 to 60 long, and capped at the right edge. Their y values come from the
  // same taken list as the full-width lines, so a spur never lies on one of them.
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(xs(rng)), y = static_cast<float>(distinct(ys, takenY));
    lines.push_back({CFPoint(x, y), CFPoint(std::min<float>(w, x + static_cast<float>(len(rng))), y)});
  }
  // The same lines, in the same order, are written as one WKT line per network for the Python
  // script to read.
  wkt << "MULTILINESTRING(";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Add(in, lines[i]);
    wkt << (i ? "," : "") << "(";
    for (std::size_t j = 0; j < lines[i].size(); ++j) wkt << (j ? "," : "") << lines[i][j].x << " " << lines[i][j].y;
    wkt << ")";
  }
  wkt << ")";
}

TEST(PolygonBuilder, MatchesShapelyPolygonizeOnGapFreeNetworks) {
  QZN_REQUIRE_ORACLE(qzntest::HavePythonModules({"shapely"}), "shapely")
  qzntest::TempDir dir;
  // For each network, the script nodes the lines at their crossings with unary_union and runs
  // polygonize. It then prints the polygon count followed by the areas, sorted and given to three
  // decimals.
  const char* script = R"(
import sys
from shapely import wkt
from shapely.ops import polygonize, unary_union
for line in open(sys.argv[1]):
    polys = list(polygonize(unary_union(wkt.loads(line))))
    print(len(polys), " ".join("%.3f" % a for a in sorted(p.area for p in polys)))
)";
  std::ostringstream all;
  std::vector<std::string> ours;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937 rng(seed);
    CChainList in, out;
    std::ostringstream wkt;
    IntegerNetwork(in, rng, wkt);
    all << wkt.str() << "\n";
    // With tolerance 0, keep 0 and split 1, the builder splits at crossings first and returns only
    // polygons.
    ASSERT_EQ(Build(in, out, 0, 0, 1), 1);
    std::ostringstream line;
    line << out.GetCount();
    bool first = true;
    for (double a : Areas(out)) {
      line << (first ? " " : " ") << std::fixed;
      line.precision(3);
      line << a;
      first = false;
    }
    // Python prints print(0, "") as "0 " with a trailing space. The empty case adds that space so
    // the two lines match.
    if (out.IsEmpty()) line << " ";
    ours.push_back(line.str());
  }
  qzntest::WriteFileText(dir.file("nets.txt"), all.str());
  std::string result;
  ASSERT_EQ(lineops::RunPython(dir, script, dir.file("nets.txt"), &result), 0) << result;
  std::istringstream lines(result);
  // The script's output lines are read in seed order and compared one by one with this side's
  // results.
  for (const std::string& mine : ours) {
    std::string theirs;
    std::getline(lines, theirs);
    EXPECT_EQ(mine, theirs);
  }
}

// ---- polygons of a layer

TEST(CreatePolygons, TheLayerBecomesPolygonsAndTheRestFollows) {
  CChainList source, result;
  Square(source);
  for (CChain* c : source) c->m_nLayer = 2;
  // The fourth argument puts this line on layer 3, which is not the layer being built.
  CChain* other = Add(source, {{100, 100}, {120, 100}}, 0, 3);
  // Only the layer-2 lines are polygonized. The check that follows shows the polygon first, then
  // the other-layer line moved over unchanged, and the source emptied.
  ASSERT_EQ(result.CreatePolygons(&source, 0.0f, FALSE, 2), 1);
  ASSERT_EQ(result.GetCount(), 2);
  EXPECT_DOUBLE_EQ(result.GetHead()->GetArea(), 100.0);
  EXPECT_EQ(result.GetTail(), other);
  EXPECT_TRUE(source.IsEmpty());
  EXPECT_EQ(result.m_nPolygonsBuilt, 1);
}

TEST(CreatePolygons, AFailedBuildLeavesTheSourceAsItWas) {
  CChainList source, result;
  Add(source, {{0, 0}, {10, 0}}, 0, 1);
  // With no line on layer 5, the call fails and leaves both the source and the polygon count
  // untouched.
  EXPECT_EQ(result.CreatePolygons(&source, 1.0f, FALSE, 5), 0);  // no line on layer 5
  EXPECT_EQ(source.GetCount(), 1);
  EXPECT_EQ(result.m_nPolygonsBuilt, 0);
}

// ---- IDs from points and notes

TEST(LabelPolygons, ClosedLinesTakeTheFirstPointInsideOpenOnesTheNearest) {
  CChainList list;
  CPtList pts;
  // An empty point list makes the call return 0.
  EXPECT_EQ(list.LabelPolygons(&pts, FALSE), 0);
  CChain* box = Add(list, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1);
  CChain* empty = Add(list, {{50, 0}, {60, 0}, {60, 10}, {50, 10}, {50, 0}}, 2);
  CChain* open = Add(list, {{0, 30}, {100, 30}}, 3);
  // The point (70, 70) lies in no shape. Points 11 and 12 both lie inside the box, but 11 comes
  // first and wins.
  pts.AddPoint(70, 70, 9, 7, 0);
  pts.AddPoint(5, 5, 11, 7, 0);
  pts.AddPoint(6, 6, 12, 7, 0);
  pts.AddPoint(40, 35, 13, 7, 0);
  // With TRUE, only the box changes here. The empty box has no point inside and keeps 2, and the
  // open line keeps 3.
  EXPECT_EQ(list.LabelPolygons(&pts, TRUE), 1);
  EXPECT_EQ(box->m_fID, 11.0f);
  EXPECT_EQ(empty->m_fID, 2.0f);
  EXPECT_EQ(open->m_fID, 3.0f);
  // With FALSE, the open line takes the value of its nearest point: (40, 35) lies 5 from y = 30.
  list.LabelPolygons(&pts, FALSE);
  EXPECT_EQ(open->m_fID, 13.0f);
}

TEST(LabelPolygons, AgreesWithTryingEveryPoint) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0.0f, 2000.0f), size(3.0f, 80.0f);
  CChainList list;
  CPtList pts;
  for (int i = 0; i < 300; ++i) {
    const float x = pos(rng), y = pos(rng), s = size(rng);
    // The closed shapes are triangles whose fourth vertex repeats the first. The open shapes are
    // single slanted segments. All start with ID -1.
    if (i % 2)
      Add(list, {{x, y}, {x + s, y}, {x + s, y + s}, {x, y}}, -1);
    else
      Add(list, {{x, y}, {x + s, y + s / 2}}, -1);
  }
  for (int i = 0; i < 500; ++i) pts.AddPoint(pos(rng), pos(rng), static_cast<float>(i), 7, 0);
  // Twenty points share one place. A closed shape takes the first of them in list order, and so
  // does an open one, because only a strictly smaller distance replaces the current best.
  for (int i = 0; i < 20; ++i) pts.AddPoint(500, 500, static_cast<float>(1000 + i), 7, 0);  // ties
  std::vector<float> expected;
  for (const CChain* c : list) {
    float id = c->m_fID;
    if (c->IsClosed(0)) {
      for (const CPointRec* p : pts)
        if (c->PtInPolygon(CFPoint(p->x, p->y))) {
          id = p->value;
          break;
        }
    } else {
      // Distances are truncated to int before comparing, so a point 3.2 away and another 3.9 away
      // tie, and the earlier point keeps the label.
      int best = TruncInt(c->DistanceToPoint(CFPoint(pts.GetHead()->x, pts.GetHead()->y)));
      id = pts.GetHead()->value;
      for (const CPointRec* p : pts) {
        const int d = TruncInt(c->DistanceToPoint(CFPoint(p->x, p->y)));
        if (d < best) {
          best = d;
          id = p->value;
        }
      }
    }
    expected.push_back(id);
  }
  list.LabelPolygons(&pts, FALSE);
  std::vector<float> got;
  for (const CChain* c : list) got.push_back(c->m_fID);
  EXPECT_EQ(got, expected);
}

TEST(ApplyNotesAsIDs, TheFirstNumericNoteMeetingTheLineWins) {
  CChainList list;
  CChain* a = Add(list, {{0, 0}, {20, 0}}, 1);
  CChain* b = Add(list, {{100, 100}, {120, 100}}, 2);
  CNoteList notes;
  // The three notes share a rectangle that meets line a. "abc" has no number and is skipped.
  // "12.5m" is read as 12.5 and wins. "99" comes later and is ignored.
  notes.AddNote(RECT{5, -5, 15, 5}, "abc");
  notes.AddNote(RECT{5, -5, 15, 5}, "12.5m");
  notes.AddNote(RECT{5, -5, 15, 5}, "99");
  list.ApplyNotesAsIDs(&notes);
  EXPECT_EQ(a->m_fID, 12.5f);
  // Line b meets no note and keeps its ID.
  EXPECT_EQ(b->m_fID, 2.0f);
}

}  // namespace
