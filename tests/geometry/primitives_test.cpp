/*
 * Checks the low-level geometry helpers: bounding boxes (the empty box, finiteness, strict overlap
 * with a margin, union, translation), NaN-skipping ring and polygon bounds, point distance, ring
 * closing, signed, unsigned and net areas, and the translate, normalize, scale and rotate
 * transforms. Most checks use exact EXPECT_EQ on doubles, so they fix the exact floating-point
 * results, not just near values. The small helpers build boxes directly and compare rings
 * including the sign of zero.
 */
#include "geometry/primitives.hpp"

#include "geometry_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace geometry_test;

// Sets the four sides as given, with no ordering check, so cases can build NaN, infinite or
// inverted boxes that ring_bounds would never return.
BoundingBox box(double x0, double y0, double x1, double y1) {
    BoundingBox b;
    b.min_x = x0;
    b.min_y = y0;
    b.max_x = x1;
    b.max_y = y1;
    return b;
}

// EXPECT_EQ treats -0.0 and 0.0 as equal, so the signbit checks are what catch a negative zero
// where a positive one is expected. A NaN coordinate would fail the equality, so only NaN-free
// rings are passed. The size ASSERT only returns from this helper, not from the calling test.
void expect_same_bits(const Ring& a, const Ring& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << "point " << i;
        EXPECT_EQ(a[i].y, b[i].y) << "point " << i;
        EXPECT_EQ(std::signbit(a[i].x), std::signbit(b[i].x)) << "point " << i;
        EXPECT_EQ(std::signbit(a[i].y), std::signbit(b[i].y)) << "point " << i;
    }
}

// The empty box is (+inf, +inf, -inf, -inf), so width is -inf - (+inf) = -inf. A margin cannot
// rescue it: -inf + 1e9 is still -inf, so even a huge margin gives no overlap.
TEST(BoundingBox, EmptyBoxIsInfiniteAndOverlapsNothing) {
    const BoundingBox empty = geom::ring_bounds(Ring{});
    EXPECT_EQ(empty.min_x, kInf);
    EXPECT_EQ(empty.min_y, kInf);
    EXPECT_EQ(empty.max_x, -kInf);
    EXPECT_EQ(empty.max_y, -kInf);
    EXPECT_EQ(empty.width(), -kInf);
    EXPECT_EQ(empty.height(), -kInf);
    EXPECT_FALSE(empty.is_finite());

    const BoundingBox unit = box(0, 0, 1, 1);
    EXPECT_FALSE(empty.overlaps(unit, 0.0));
    EXPECT_FALSE(unit.overlaps(empty, 0.0));
    EXPECT_FALSE(empty.overlaps(empty, 1e9));
    EXPECT_FALSE(unit.overlaps(empty, 1e9));
}

// A single-point box such as (-5, -5, -5, -5) is finite. One infinite or NaN side makes the whole
// box non-finite.
TEST(BoundingBox, IsFinite) {
    EXPECT_TRUE(box(0, 0, 1, 1).is_finite());
    EXPECT_TRUE(box(-5, -5, -5, -5).is_finite());
    EXPECT_FALSE(box(0, 0, kInf, 1).is_finite());
    EXPECT_FALSE(box(0, kNaN, 1, 1).is_finite());
    EXPECT_FALSE(box(0, 0, 1, -kInf).is_finite());
}

// Boxes that only share an edge or corner do not overlap without a margin. The margin widens the
// gap test once, not once per box: a gap of 4 with margin 5 overlaps, margin 4 only touches
// (false), and a gap of 8 with margin 5 is false, though adding 5 from each side would reach 10
// and say true.
TEST(BoundingBox, OverlapsIsStrictWithMarginAddedOnce) {
    struct Case {
        std::string name;
        BoundingBox a, b;
        double margin;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"shared edge, no margin", box(0, 0, 1, 1), box(1, 0, 2, 1), 0.0, false},
        {"shared edge, small margin", box(0, 0, 1, 1), box(1, 0, 2, 1), 1e-3, true},
        {"shared top edge, no margin", box(0, 0, 1, 1), box(0, 1, 1, 2), 0.0, false},
        {"shared top edge, small margin", box(0, 0, 1, 1), box(0, 1, 1, 2), 1e-3, true},
        {"shared corner", box(0, 0, 1, 1), box(1, 1, 2, 2), 0.0, false},
        {"overlapping", box(0, 0, 2, 2), box(1, 1, 3, 3), 0.0, true},
        {"contained", box(0, 0, 10, 10), box(2, 2, 3, 3), 0.0, true},
        {"gap 4 with margin 5 (added once)", box(0, 0, 1, 1), box(5, 0, 6, 1), 5.0, true},
        {"gap 4 with margin 4 (touching)", box(0, 0, 1, 1), box(5, 0, 6, 1), 4.0, false},
        {"gap 8 with margin 5", box(0, 0, 1, 1), box(9, 0, 10, 1), 5.0, false},
        {"apart in y only", box(0, 0, 1, 1), box(0, 3, 1, 4), 1.0, false},
        {"NaN margin", box(0, 0, 2, 2), box(1, 1, 3, 3), kNaN, false},
        {"NaN in a", box(0, 0, kNaN, 2), box(1, 1, 3, 3), 0.0, false},
        {"NaN in b", box(0, 0, 2, 2), box(1, kNaN, 3, 3), 0.0, false},
        {"NaN in last bound", box(0, 0, 2, kNaN), box(1, 1, 3, 3), 0.0, false},
    };
    // Every case runs in both orders, so overlaps must be symmetric, including for NaN in either
    // box.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b, c.margin), c.expected) << c.name;
        EXPECT_EQ(c.b.overlaps(c.a, c.margin), c.expected) << c.name << " (swapped)";
    }
}

// A default-constructed BoundingBox must act as the identity of the union. NaN sides of the other
// box are skipped one by one: (0,0,1,1) with (NaN,-1,NaN,2) keeps x from the first box and takes y
// from the second, giving (0,-1,1,2).
TEST(BoundingBox, UnionStartsFromTheEmptyBoxAndPassesOverNaN) {
    const BoundingBox empty;
    const struct {
        const char* name;
        BoundingBox box, other, expected;
    } cases[] = {
        {"empty and a box", empty, box(1, 2, 3, 4), box(1, 2, 3, 4)},
        {"a box and empty", box(1, 2, 3, 4), empty, box(1, 2, 3, 4)},
        {"apart", box(0, 0, 1, 1), box(5, -2, 6, 0.5), box(0, -2, 6, 1)},
        {"inside", box(0, 0, 10, 10), box(2, 2, 3, 3), box(0, 0, 10, 10)},
        {"NaN sides of the other", box(0, 0, 1, 1), box(kNaN, -1, kNaN, 2), box(0, -1, 1, 2)},
    };
    for (const auto& c : cases) {
        const BoundingBox u = geom::box_union(c.box, c.other);
        EXPECT_EQ(u.min_x, c.expected.min_x) << c.name;
        EXPECT_EQ(u.min_y, c.expected.min_y) << c.name;
        EXPECT_EQ(u.max_x, c.expected.max_x) << c.name;
        EXPECT_EQ(u.max_y, c.expected.max_y) << c.name;
    }
}

// Each side shifts by its own axis's offset: min_y 2 + (-20) = -18, max_y 5 - 20 = -15.
TEST(BoundingBox, TranslateMovesEverySide) {
    const BoundingBox moved = geom::translate_box(box(1, 2, 3, 5), 10, -20);
    EXPECT_EQ(moved.min_x, 11);
    EXPECT_EQ(moved.min_y, -18);
    EXPECT_EQ(moved.max_x, 13);
    EXPECT_EQ(moved.max_y, -15);
}

// NaN is skipped per coordinate, not per point: {kNaN, 5} still gives max_y 5 and {1, kNaN} still
// gives min_x 1. A ring of only NaN gives the empty box.
TEST(Bounds, SkipNaNCoordinates) {
    // A NaN first point would poison a std::min-style fold.
    const Ring ring = {{kNaN, 5}, {1, kNaN}, {3, 2}};
    const BoundingBox b = geom::ring_bounds(ring);
    EXPECT_EQ(b.min_x, 1);
    EXPECT_EQ(b.max_x, 3);
    EXPECT_EQ(b.min_y, 2);
    EXPECT_EQ(b.max_y, 5);

    const BoundingBox only_nan = geom::ring_bounds(Ring{{kNaN, kNaN}});
    EXPECT_EQ(only_nan.min_x, kInf);
    EXPECT_EQ(only_nan.max_y, -kInf);
}

// The hole here reaches far beyond the outer ring, yet the box comes from the outer ring alone.
TEST(Bounds, PolygonBoxIgnoresHoles) {
    const Polygon p{rect(0, 0, 10, 5), {rect(-20, -20, 40, 40)}};
    const BoundingBox b = geom::polygon_bounds(p);
    EXPECT_EQ(b.min_x, 0);
    EXPECT_EQ(b.min_y, 0);
    EXPECT_EQ(b.max_x, 10);
    EXPECT_EQ(b.max_y, 5);
    EXPECT_EQ(b.width(), 10);
    EXPECT_EQ(b.height(), 5);
}

// A NaN coordinate makes the distance NaN rather than being skipped as it is in ring_bounds.
TEST(PointDistance, Euclidean) {
    EXPECT_EQ(geom::point_distance({0, 0}, {3, 4}), 5.0);
    EXPECT_EQ(geom::point_distance({3, 4}, {0, 0}), 5.0);
    EXPECT_TRUE(std::isnan(geom::point_distance({kNaN, 0}, {0, 0})));
}

// A ring with fewer than two points is never closed. A last point within 1e-7 of the first counts
// as closed, while 2e-7 away gets the first point appended. A NaN on either end fails the
// closeness test, so the first point is appended.
TEST(CloseRing, AppendsFirstPointUnlessWithinTolerance) {
    struct Case {
        std::string name;
        Ring ring;
        bool appended;
    };
    const std::vector<Case> cases = {
        {"empty", {}, false},
        {"one point", {{3, 4}}, false},
        {"two distinct points", {{0, 0}, {1, 0}}, true},
        {"open square", rect(0, 0, 1, 1), true},
        {"stored closed", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, false},
        {"last 1e-7 from first", {{0, 0}, {1, 0}, {1, 1}, {1e-7, 0}}, false},
        {"last 2e-7 from first", {{0, 0}, {1, 0}, {1, 1}, {2e-7, 0}}, true},
        {"NaN last point", {{0, 0}, {1, 0}, {kNaN, 1}}, true},
        {"NaN first point", {{kNaN, 0}, {1, 0}, {kNaN, 0}}, true},
    };
    for (const Case& c : cases) {
        const Ring closed = geom::close_ring(c.ring);
        ASSERT_EQ(closed.size(), c.ring.size() + (c.appended ? 1 : 0)) << c.name;
        for (std::size_t i = 0; i < c.ring.size(); ++i) {
            // NaN never equals itself, so a NaN x is accepted by isnan instead of ==.
            EXPECT_TRUE(closed[i].x == c.ring[i].x || std::isnan(c.ring[i].x)) << c.name;
            EXPECT_EQ(closed[i].y, c.ring[i].y) << c.name;
        }
        if (c.appended) {
            EXPECT_TRUE(closed.back().x == c.ring.front().x || std::isnan(c.ring.front().x))
                << c.name;
            EXPECT_EQ(closed.back().y, c.ring.front().y) << c.name;
        }
    }
}

// ring_area closes a copy first and returns the magnitude, so open, closed and clockwise squares
// all give 100. Rings with fewer than three points give 0. The triangle is 4 * 3 / 2 = 6.
TEST(Area, RingAreaOnClosedCopy) {
    struct Case {
        std::string name;
        Ring ring;
        double area;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0.0},
        {"one point", {{1, 1}}, 0.0},
        {"two points", {{0, 0}, {5, 3}}, 0.0},
        {"square stored open", rect(0, 0, 10, 10), 100.0},
        {"square stored closed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 100.0},
        {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 100.0},
        {"offset unit square", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 1.0},
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geom::ring_area(c.ring), c.area) << c.name;
    }
}

// Shoelace over stored edges only. Open offset square: edge terms -1, 2, 2 sum to 3, so 3 / 2 =
// 1.5. The missing closing edge (1,2)-(1,1) would add -1 and give 1. The open square at the origin
// still gives 100, because an edge ending at (0,0) adds x*0 - 0*y = 0.
TEST(Area, SignedAreaUsesStoredPointsOnly) {
    struct Case {
        std::string name;
        Ring ring;
        double area;
    };
    const std::vector<Case> cases = {
        {"two points", {{0, 0}, {5, 3}}, 0.0},
        // No closing edge: the open offset square does not give 1.
        {"offset square stored open", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 1.5},
        {"counter-clockwise stored closed", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1.0},
        {"clockwise stored closed", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, -1.0},
        {"square at origin stored open", rect(0, 0, 10, 10), 100.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geom::signed_ring_area(c.ring), c.area) << c.name;
    }
}

// Two 8x8 holes would take 128 from 100. The result is floored to 0 rather than going negative. A
// NaN in the outer ring also ends at 0, as does an empty polygon.
TEST(Area, NetAreaFloorsAtZero) {
    EXPECT_EQ((Polygon{rect(0, 0, 10, 10), {}}).net_area(), 100.0);
    EXPECT_EQ((Polygon{rect(0, 0, 10, 10), {rect(1, 1, 3, 3), rect(5, 5, 8, 8)}}).net_area(),
              100.0 - 4.0 - 9.0);
    EXPECT_EQ((Polygon{rect(0, 0, 10, 10), {rect(0, 0, 8, 8), rect(0, 0, 8, 8)}}).net_area(), 0.0);
    EXPECT_EQ((Polygon{{{0, 0}, {kNaN, 0}, {1, 1}}, {}}).net_area(), 0.0);
    EXPECT_EQ((Polygon{}).net_area(), 0.0);
}

// A hole inside another hole (an island, or a hole of an island) takes no
// further material; holes that do not lie inside one another are all
// subtracted, as before.
TEST(Area, NetAreaCountsTheMaterialOnce) {
    // 80x80 minus the 50x50 corner square: 6400 - 2500 = 3900.
    const Ring l_hole{{10, 10}, {90, 10}, {90, 40}, {40, 40}, {40, 90}, {10, 90}};  // 3900
    // A hole with a notch from above whose bottom is a V (1150 cut from 80 x 80).
    const Ring notched{{10, 10}, {90, 10}, {90, 90}, {40, 90}, {40, 40}, {30, 25}, {20, 40}, {20, 90}, {10, 90}};
    // The same square as rect(10, 10, 50, 50), traversed the other way round.
    const Ring square_reversed{{10, 50}, {50, 50}, {50, 10}, {10, 10}};
    // One outline from two start vertices: its two areas are a rounding apart.
    const Ring pentagon{{10.1, 10.3}, {60.7, 12.9}, {55.3, 48.1}, {30.9, 60.7}, {12.3, 40.1}};
    const Ring pentagon_turned{{60.7, 12.9}, {55.3, 48.1}, {30.9, 60.7}, {12.3, 40.1}, {10.1, 10.3}};
    // This makes the two pentagon areas differ in the last bits, so the case below shows both
    // copies are subtracted as they are.
    ASSERT_LT(geom::ring_area(pentagon), geom::ring_area(pentagon_turned));
    // A triangular hole (3200) of 81 edges: legs of 40 short edges, one long
    // hypotenuse.
    Ring triangle;
    for (int k = 0; k < 40; ++k) triangle.push_back({10.0 + 2 * k, 10});
    for (int k = 0; k < 40; ++k) triangle.push_back({10, 90.0 - 2 * k});
    // Bottom leg (10..88, 10), then (90,10), then the left leg from (10,90) down to (10,12). That
    // gives 40 bottom edges, the hypotenuse and 40 left edges, counting the closing edge to
    // (10,10): 81 in all, area 80 * 80 / 2 = 3200.
    triangle.insert(triangle.begin() + 40, Point{90, 10});
    // The L-shaped hole drawn in steps of 2 (160 edges).
    Ring fine_l;
    for (std::size_t k = 0; k < l_hole.size(); ++k) {
        const Point a = l_hole[k];
        const Point b = l_hole[(k + 1) % l_hole.size()];
        // Every L edge is axis-aligned, so the sum of the two spans is its length. The perimeter
        // is 320, giving 160 steps of 2, each starting at its edge's start point.
        const int steps = static_cast<int>((std::fabs(b.x - a.x) + std::fabs(b.y - a.y)) / 2);
        for (int s = 0; s < steps; ++s) {
            fine_l.push_back({a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps});
        }
    }
    const struct {
        const char* name;
        std::vector<Ring> holes;
        double area;
    } cases[] = {
        {"holes apart", {rect(10, 10, 30, 30), rect(50, 50, 80, 80)}, 10000 - 400 - 900},
        {"holes side by side", {rect(10, 10, 30, 30), rect(30, 10, 50, 30)}, 10000 - 800},
        {"the same hole twice", {rect(10, 10, 50, 50), rect(10, 10, 50, 50)}, 10000 - 3200},
        {"the same hole the other way round", {rect(10, 10, 50, 50), square_reversed}, 10000 - 3200},
        {"the same hole from another vertex", {pentagon, pentagon_turned},
         10000 - geom::ring_area(pentagon) - geom::ring_area(pentagon_turned)},
        {"crossing holes", {rect(10, 10, 60, 60), rect(40, 40, 90, 90)}, 10000 - 5000},
        {"island in a hole", {rect(10, 10, 90, 90), rect(20, 20, 80, 80)}, 10000 - 6400},
        {"island listed before its hole", {rect(20, 20, 80, 80), rect(10, 10, 90, 90)}, 10000 - 6400},
        {"ring in a hole", {rect(10, 10, 90, 90), rect(20, 20, 80, 80), rect(30, 30, 70, 70)}, 10000 - 6400},
        {"island in a corner of its hole", {rect(10, 10, 90, 90), rect(10, 10, 50, 50)}, 10000 - 6400},
        {"island touching its hole at a vertex", {rect(10, 10, 90, 90), {{10, 50}, {50, 30}, {50, 70}}}, 10000 - 6400},
        {"island poking out of its hole", {rect(10, 10, 90, 90), rect(80, 40, 95, 60)}, 10000 - 6400 - 300},
        {"hole across a long edge of a hole of many", {triangle, rect(45, 45, 60, 60)}, 10000 - 3200 - 225},
        {"island in a hole of many edges", {triangle, rect(20, 20, 40, 40)}, 10000 - 3200},
        {"hole across the inner corner of a finely drawn L", {fine_l, rect(30, 30, 50, 50)}, 10000 - 3900 - 400},
        {"island against the inner corner of a finely drawn L", {fine_l, {{20, 60}, {20, 20}, {60, 20}}},
         10000 - 3900},
        {"hole in the notch of an L-shaped hole", {l_hole, rect(60, 60, 80, 80)}, 10000 - 3900 - 400},
        {"island against the inner corner of an L", {l_hole, {{20, 60}, {20, 20}, {60, 20}}}, 10000 - 3900},
        // Every vertex and every edge middle of the island lies in the
        // notched hole, but its top edge runs through the notch.
        {"island running through a notch", {notched, rect(15, 15, 85, 40)}, 10000 - 5250 - 1750},
    };
    // Every hole set sits in the same 100x100 plate, 10000 of material.
    for (const auto& c : cases) {
        EXPECT_EQ((Polygon{rect(0, 0, 100, 100), c.holes}).net_area(), c.area) << c.name;
    }
}

// Past a few dozen holes the candidates come from a grid of their boxes.
TEST(Area, NetAreaOfAPlateWithManyHoles) {
    // Holes sit on a 25 mm pitch, 10x10 each: 40 * 40 = 1600 holes of 100.
    Polygon plate{rect(0, 0, 1000, 1000), {}};
    double islands = 0;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            const double x = 25.0 * i + 5;
            const double y = 25.0 * j + 5;
            // Every third hole holds an island with a hole of its own, listed
            // after the hole or, on every other column, before it.
            const bool island = (i + j) % 3 == 0;
            // On odd columns the island's own hole and the island come before their outer hole, so
            // containment must not depend on list order.
            if (island && i % 2 == 1) plate.holes.push_back(rect(x + 4, y + 4, x + 6, y + 6));
            if (island && i % 2 == 1) plate.holes.push_back(rect(x + 2, y + 2, x + 8, y + 8));
            plate.holes.push_back(rect(x, y, x + 10, y + 10));
            if (island && i % 2 == 0) plate.holes.push_back(rect(x + 2, y + 2, x + 8, y + 8));
            if (island && i % 2 == 0) plate.holes.push_back(rect(x + 4, y + 4, x + 6, y + 6));
            if (island) ++islands;
        }
    }
    // One hole spanning several others' columns, holding none.
    plate.holes.push_back(rect(1.0, 500.5, 999.0, 501.5));
    ASSERT_GT(islands, 0);
    // Islands (36) and their holes (4) take nothing. The long strip spans y 500.5..501.5, between
    // hole rows at 480..490 and 505..515, so it lies in no hole and takes its full 998 * 1.
    EXPECT_EQ(plate.net_area(), 1000000.0 - 1600 * 100 - 998);
}

// Ring count and order are kept, including a two-point hole that is not a valid polygon ring.
TEST(Transform, TranslateKeepsRingsAndOrder) {
    const Polygon p{{{0, 0}, {4, 0}, {4, 3}}, {{{1, 1}, {2, 1}, {2, 2}}, {{3, 1}, {3.5, 1}}}};
    const Polygon t = geom::translate_polygon(p, 10, -2);
    expect_same_bits(t.outer, {{10, -2}, {14, -2}, {14, 1}});
    ASSERT_EQ(t.holes.size(), 2u);
    expect_same_bits(t.holes[0], {{11, -1}, {12, -1}, {12, 0}});
    expect_same_bits(t.holes[1], {{13, -1}, {13.5, -1}});
}

// The offset comes from the non-NaN outer points only: min x of 5, 9, 6 is 5 and min y of 7, 3, 10
// is 3. So (5,7) goes to (0,4), (9,3) to (4,0), and the hole point (6,5) to (1,2).
TEST(Transform, NormalizeMovesOuterMinimumToOrigin) {
    const Polygon p{{{5, 7}, {kNaN, kNaN}, {9, 3}, {6, 10}}, {{{6, 5}, {7, 5}, {7, 6}}}};
    const Polygon n = geom::normalize_polygon(p);
    // The NaN point is passed over for the minimum but still moved.
    EXPECT_EQ(n.outer[0].x, 0);
    EXPECT_EQ(n.outer[0].y, 4);
    EXPECT_TRUE(std::isnan(n.outer[1].x));
    EXPECT_TRUE(std::isnan(n.outer[1].y));
    EXPECT_EQ(n.outer[2].x, 4);
    EXPECT_EQ(n.outer[2].y, 0);
    expect_same_bits(n.holes[0], {{1, 2}, {2, 2}, {2, 3}});
}

// Scaling is about the origin: rect(1,2,3,4) times 2.5 is rect(2.5,5,7.5,10), with no shift back
// to the origin.
TEST(Transform, ScaleMultipliesWithoutNormalizing) {
    const Polygon p{rect(1, 2, 3, 4), {{{1.5, 2.5}, {2, 2.5}, {2, 3}}}};
    const Polygon s = geom::scale_polygon(p, 2.5);
    expect_same_bits(s.outer, rect(2.5, 5, 7.5, 10));
    ASSERT_EQ(s.holes.size(), 1u);
    expect_same_bits(s.holes[0], {{3.75, 6.25}, {5, 6.25}, {5, 7.5}});
}

// cos of 90 degrees in radians is not exactly zero, so the coordinates that should be 0 are
// checked with EXPECT_NEAR, while the ones carried by sin(90) come out exact.
TEST(Rotate, RingRotatesCounterClockwiseAboutOrigin) {
    const Ring r = geom::rotate_ring({{1, 0}, {0, 2}}, 90);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].x, 0.0, 1e-15);
    EXPECT_EQ(r[0].y, 1.0);
    EXPECT_EQ(r[1].x, -2.0);
    EXPECT_NEAR(r[1].y, 0.0, 1e-15);

    // The angle goes through the same conversion and libm calls.
    const double rad = (30.0 * 3.141592653589793) / 180.0;
    // Exact equality holds only if rotate_ring converts degrees as (deg * pi) / 180 and applies x
    // cos - y sin, y = x sin + y cos, in this order of operations.
    const Ring r30 = geom::rotate_ring({{3, 4}}, 30);
    EXPECT_EQ(r30[0].x, 3 * std::cos(rad) - 4 * std::sin(rad));
    EXPECT_EQ(r30[0].y, 3 * std::sin(rad) + 4 * std::cos(rad));
}

// At 0 degrees, input zeros of either sign come out as +0.0, while a tiny nonzero value such as
// -1e-300 keeps its value and its sign.
TEST(Rotate, ZeroDegreesKeepsCoordinatesAndMakesZeroPositive) {
    const Ring r = geom::rotate_ring({{-0.0, 5}, {3.25, -0.0}, {-7.5, -1e-300}}, 0);
    expect_same_bits(r, {{0.0, 5}, {3.25, 0.0}, {-7.5, -1e-300}});
    EXPECT_FALSE(std::signbit(r[0].x));
    EXPECT_FALSE(std::signbit(r[1].y));
}

// Every ring turns about the origin, then all shift by the rotated outer ring's minimum. The
// 100x50 rectangle becomes 50 wide and 100 tall, starting at (0,0).
TEST(Rotate, PolygonIsNormalisedByRotatedOuterRing) {
    const Polygon p{rect(0, 0, 100, 50), {rect(10, 10, 20, 20)}};
    const Polygon r = geom::rotate_polygon(p, 90);
    const BoundingBox b = geom::polygon_bounds(r);
    EXPECT_EQ(b.min_x, 0.0);
    EXPECT_EQ(b.min_y, 0.0);
    EXPECT_NEAR(b.width(), 50.0, 1e-9);
    EXPECT_NEAR(b.height(), 100.0, 1e-9);
    // The hole follows the outer ring: (10,10)-(20,20) turns to
    // (-20,10)-(-10,20), then moves right by 50.
    const BoundingBox hb = geom::ring_bounds(r.holes[0]);
    EXPECT_NEAR(hb.min_x, 30.0, 1e-9);
    EXPECT_NEAR(hb.max_x, 40.0, 1e-9);
    EXPECT_NEAR(hb.min_y, 10.0, 1e-9);
    EXPECT_NEAR(hb.max_y, 20.0, 1e-9);

    // Exactly a rotation then the translation by the rotated outer minimum.
    const Ring ro = geom::rotate_ring(p.outer, 90);
    const Ring rh = geom::rotate_ring(p.holes[0], 90);
    const BoundingBox rb = geom::ring_bounds(ro);
    const Polygon expected =
        geom::translate_polygon(Polygon{ro, {rh}}, -rb.min_x, -rb.min_y);
    expect_same_bits(r.outer, expected.outer);
    expect_same_bits(r.holes[0], expected.holes[0]);
}

// An outer ring already at the origin comes back with the same points, and its -0.0 becomes +0.0.
TEST(Rotate, PolygonByZeroIsUnchangedWhenNormalised) {
    const Polygon p{{{0, 0}, {-0.0, 3}, {2, 1}}, {}};
    const Polygon r = geom::rotate_polygon(p, 0);
    expect_same_bits(r.outer, {{0, 0}, {0, 3}, {2, 1}});
}

}  // namespace
