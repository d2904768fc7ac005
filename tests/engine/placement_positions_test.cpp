#include "engine/placement_context.hpp"
#include "engine/positions.hpp"
#include "placement_jobs.hpp"
#include "placement_reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

using plv::Placement;
using plv::Point;
using plv::Polygon;
using plv::testing::placed_at;
using plv::testing::rectangle;

std::vector<double> distinct_x(const std::vector<Point>& ps) {
    std::set<double> xs;
    for (const Point& p : ps) xs.insert(p.x);
    return {xs.begin(), xs.end()};
}

// Empty when both lists hold equal points in the same order; else the first
// place where they part.
std::string list_difference(const std::vector<Point>& fast, const std::vector<Point>& ref) {
    if (fast.size() != ref.size()) {
        return "sizes " + std::to_string(fast.size()) + " vs " + std::to_string(ref.size());
    }
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (fast[i].x != ref[i].x || fast[i].y != ref[i].y) return "position " + std::to_string(i);
    }
    return "";
}

// The candidate positions with extra positions as the placers make them, in
// offering order (before the final sort).
std::vector<Point> offered_positions(const std::vector<Placement>& placed, const Polygon& shape,
                                     double spacing) {
    const plv::detail::SheetState sheet(placed);
    plv::detail::RotatedShape rotated;
    rotated.shape = shape;
    rotated.box = geom::polygon_bounds(shape);
    plv::detail::sample_outline(rotated);
    plv::detail::Workspace ws;
    plv::detail::coordinate_lists(sheet, spacing, ws.xs, ws.ys);
    plv::detail::generate_positions(placed, sheet, rotated, spacing, true, ws.xs, ws.ys, ws);
    return {ws.positions.begin(), ws.positions.end()};
}

TEST(CandidatePositions, EmptySheetGivesTheOrigin) {
    for (const bool extra : {false, true}) {
        const std::vector<Point> ps = plv::candidate_positions({}, rectangle(10, 20), 5.0, extra);
        ASSERT_EQ(ps.size(), 1u);
        EXPECT_EQ(ps[0].x, 0.0);
        EXPECT_EQ(ps[0].y, 0.0);
    }
}

TEST(CandidatePositions, OnePlacedBoxGivesFourGridPositions) {
    const std::vector<Placement> placed{placed_at(rectangle(100, 50), 0, 0)};
    const std::vector<Point> ps = plv::candidate_positions(placed, rectangle(10, 10), 5.0, false);
    const std::vector<Point> want{{0, 0}, {105, 0}, {0, 55}, {105, 55}};
    ASSERT_EQ(ps.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(ps[i].x, want[i].x);
        EXPECT_EQ(ps[i].y, want[i].y);
    }
}

TEST(CandidatePositions, CoordinatesWithinTheToleranceMerge) {
    // Boxes starting at 10.0000004 and 10.0000009 merge into the first (and
    // so do their right sides); 20.0 and 20.0000015 stay apart.
    const Polygon unit = rectangle(1, 1);
    const std::vector<Placement> placed{placed_at(unit, 10.0000004, 0), placed_at(unit, 10.0000009, 0),
                                        placed_at(unit, 20.0, 0), placed_at(unit, 20.0000015, 0)};
    const std::vector<double> xs = distinct_x(plv::candidate_positions(placed, unit, 0.0, false));
    EXPECT_EQ(xs, (std::vector<double>{0.0, 10.0000004, 11.0000004, 20.0, 20.0000015, 21.0,
                                       21.0000015}));
}

TEST(CandidatePositions, LongCoordinateListsAreThinned) {
    // Unit squares at x = 10 i give the values 0, 1, 10, 11, ...: with i from
    // 1 to 50 that is 101 values, thinned to 100; from 0 to 50, 102 values
    // thinned to 101.
    struct Case {
        int first;
        std::size_t distinct;
        std::size_t kept;
    };
    for (const Case c : {Case{1, 101, 100}, Case{0, 102, 101}}) {
        std::vector<Placement> placed;
        std::vector<double> all{0.0};
        for (int i = c.first; i <= 50; ++i) {
            placed.push_back(placed_at(rectangle(1, 1), 10.0 * i, 0));
            if (i > 0) all.push_back(10.0 * i);
            all.push_back(10.0 * i + 1);
        }
        std::sort(all.begin(), all.end());
        ASSERT_EQ(all.size(), c.distinct);
        const std::vector<double> xs =
            distinct_x(plv::candidate_positions(placed, rectangle(1, 1), 0.0, false));
        ASSERT_EQ(xs.size(), c.kept);
        double s = 0.0;
        for (std::size_t k = 0; k < c.kept; ++k, s += c.distinct / 100.0) {
            EXPECT_EQ(xs[k], all[static_cast<std::size_t>(s)]) << k;
        }
    }
}

// Unit squares on the diagonal at 10 i (i from 1 to n) give 2 n + 1 values
// on each axis. A grid within its limit takes every row; a larger one keeps
// as many whole rows as fit, the first and the last y and the rest evenly
// between (row k of kept at k (rows - 1) / (kept - 1)).
TEST(CandidatePositions, AnOverLargeGridKeepsWholeRowsSpreadOverTheSheet) {
    struct Case {
        int n;
        std::size_t rows;     // y values after merging and thinning
        std::size_t columns;  // x values likewise
        std::size_t kept;     // rows of the grid
    };
    for (const Case c : {Case{21, 43, 43, 43}, Case{25, 51, 51, 39}, Case{50, 100, 100, 20}}) {
        std::vector<Placement> placed;
        for (int i = 1; i <= c.n; ++i) placed.push_back(placed_at(rectangle(1, 1), 10.0 * i, 10.0 * i));
        const std::vector<Point> grid = plv::candidate_positions(placed, rectangle(1, 1), 0.0, false);
        // The y values the grid may take: those of the x list, the layout
        // being symmetric.
        const std::vector<double> ys = distinct_x(grid);
        ASSERT_EQ(ys.size(), c.columns) << c.n;
        ASSERT_EQ(grid.size(), c.kept * c.columns) << c.n;
        for (std::size_t k = 0; k < c.kept; ++k) {
            const std::size_t row = c.kept == c.rows ? k : k * (c.rows - 1) / (c.kept - 1);
            for (std::size_t x = 0; x < c.columns; ++x) {
                const Point& p = grid[k * c.columns + x];
                ASSERT_EQ(p.y, ys[row]) << c.n << " row " << k;
                ASSERT_EQ(p.x, ys[x]) << c.n << " row " << k;
            }
        }
        EXPECT_EQ(grid.back().y, ys.back()) << c.n;
    }
}

// Many-point outlines first, whose vertex contacts alone fill the list, then
// small parts up the sheet, many enough that the grid is thinned and cut to
// a few rows: every placement still offers its beside and above positions.
TEST(CandidatePositions, AFullListOffersEveryPlacementsBoxBeforeAnyContact) {
    std::mt19937 g(3);
    std::vector<Placement> placed;
    for (int i = 0; i < 10; ++i) {
        Polygon curved{plv::testing::curved_ring(g, 100, 80, 90), {}};
        placed.push_back(placed_at(geom::normalize_polygon(curved), 230.0 * i, 0));
    }
    for (int i = 0; i < 60; ++i) {
        placed.push_back(placed_at(rectangle(20, 15), 3 + 41.3 * i, 300 + 17.9 * i));
    }
    const double spacing = 5.0;
    const std::vector<Point> all = plv::candidate_positions(placed, rectangle(12, 9), spacing, true);
    ASSERT_EQ(all.size(), 5000u);
    const auto listed = [&](double x, double y) {
        for (const Point& p : all) {
            if (std::fabs(p.x - x) <= 1e-6 && std::fabs(p.y - y) <= 1e-6) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const plv::BoundingBox b = plv::placement_bounds(placed[i]);
        EXPECT_TRUE(listed(b.max_x + spacing, b.min_y)) << "beside " << i;
        EXPECT_TRUE(listed(b.min_x, b.max_y + spacing)) << "above " << i;
    }
}

// A vertex contact of the first placement and a position in the hole of the
// second lie within the tolerance of each other: placement by placement the
// contact comes first and stands; when the list fills, the offers of every
// hole come before any contact, so the hole's position stands.
TEST(CandidatePositions, HoleOffersComeBeforeContactsOnlyWhenTheListFills) {
    const double near = 20.0000004;
    const Polygon triangle{plv::testing::closed({{5, 5}, {35, 5}, {near, near}}), {}};
    Polygon frame = rectangle(100, 100);
    frame.holes.push_back(plv::testing::rectangle_ring(20, 20, 60, 60));
    std::mt19937 g(4);
    for (const bool fill : {false, true}) {
        std::vector<Placement> placed{placed_at(triangle, 0, 0), placed_at(frame, 0, 0)};
        for (int i = 0; fill && i < 40; ++i) {
            Polygon curved{plv::testing::curved_ring(g, 40, 30, 90), {}};
            placed.push_back(placed_at(geom::normalize_polygon(curved), 200.0 + 95.0 * i, 0));
        }
        const std::vector<Point> all = plv::candidate_positions(placed, rectangle(10, 10), 0.0, true);
        EXPECT_EQ(all.size() == 5000u, fill);
        const double want = fill ? 20.0 : near;
        std::size_t found = 0;
        for (const Point& p : all) {
            if (std::fabs(p.x - 20.0) <= 1e-6 && std::fabs(p.y - 20.0) <= 1e-6) {
                ++found;
                EXPECT_EQ(p.x, want) << fill;
                EXPECT_EQ(p.y, want) << fill;
            }
        }
        EXPECT_EQ(found, 1u) << fill;
    }
}

TEST(CandidatePositions, ExtraPositionsStayOnTheSheetAndWithinTheCaps) {
    std::mt19937 g(7);
    std::vector<Placement> placed;
    for (int i = 0; i < 60; ++i) {
        const plv::Part part = plv::testing::random_part(g, 40, i, true);
        placed.push_back(placed_at(part.shape, 50.0 * (i % 10), 50.0 * (i / 10)));
    }
    const Polygon shape = plv::testing::random_part(g, 40, 99, true).shape;
    const std::vector<Point> grid = plv::candidate_positions(placed, shape, 5.0, false);
    EXPECT_LE(grid.size(), 2000u);
    const std::vector<Point> all = plv::candidate_positions(placed, shape, 5.0, true);
    EXPECT_EQ(all.size(), 5000u);
    for (const Point& p : all) {
        EXPECT_GE(p.x, -1e-6);
        EXPECT_GE(p.y, -1e-6);
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].y < all[i - 1].y - 1e-6) << i;
    }
}

TEST(CandidatePositions, OnlyHolesLargeEnoughContributePositions) {
    // A 100 x 100 frame with an 80 x 80 hole; a 60 x 60 square fits with
    // spacing 5, a 75 x 75 one does not.
    Polygon frame = rectangle(100, 100);
    frame.holes.push_back(plv::testing::rectangle_ring(10, 10, 80, 80));
    const std::vector<Placement> placed{placed_at(frame, 0, 0)};
    const auto inside_hole = [](const std::vector<Point>& ps, double size) {
        std::size_t n = 0;
        for (const Point& p : ps) {
            if (p.x >= 15 - 1e-9 && p.y >= 15 - 1e-9 && p.x + size <= 85 + 1e-9 &&
                p.y + size <= 85 + 1e-9) {
                ++n;
            }
        }
        return n;
    };
    const std::vector<Point> small = plv::candidate_positions(placed, rectangle(60, 60), 5.0, true);
    EXPECT_GT(inside_hole(small, 60), 0u);
    EXPECT_LE(small.size(), 4 + 2 + 81 + 16 + 96 + 12 * 12 * 4);
    const std::vector<Point> big = plv::candidate_positions(placed, rectangle(75, 75), 5.0, true);
    EXPECT_EQ(inside_hole(big, 75), 0u);
}

TEST(CandidatePositions, EqualTheLinearScanOnDenseSheets) {
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 g(seed);
        std::vector<Placement> placed;
        const int n = plv::testing::draw_int(g, 1, 30);
        // Near-duplicate coordinates on purpose: positions on a coarse grid
        // shifted by less than the tolerance; in half the cases the grid is
        // one of odd steps and offsets (where any hashing by cells of the
        // coordinates has its cell edges).
        const bool odd = seed % 2 == 0;
        const double step = odd ? 1.0 / 64 : 5.0;
        const double offset = odd ? -0.00137 : 0.0;
        for (int i = 0; i < n; ++i) {
            const plv::Part part = plv::testing::random_part(g, plv::testing::draw(g, 10, 80), i, true);
            const double jitter = plv::testing::draw(g, -1.5e-6, 1.5e-6);
            const int scale = odd ? 320 * 64 / 60 : 1;
            placed.push_back(placed_at(part.shape,
                                       step * plv::testing::draw_int(g, 0, 60 * scale) + offset + jitter,
                                       step * plv::testing::draw_int(g, 0, 40 * scale) + offset - jitter));
        }
        const Polygon shape = plv::testing::random_part(g, plv::testing::draw(g, 5, 60), 99, true).shape;
        for (const double spacing : {0.0, 5.0}) {
            for (const bool extra : {false, true}) {
                const std::vector<Point> fast = plv::candidate_positions(placed, shape, spacing, extra);
                const std::vector<Point> ref =
                    plv::reference::candidate_positions(placed, shape, spacing, extra);
                ASSERT_EQ(list_difference(fast, ref), "") << seed;
            }
        }
    }
}

// The list in offering order as the placers make it (once where it cannot
// fill) against the plain reading, which makes it with every box and hole
// offer first and again placement by placement where that falls short: on
// sheets of frames with windows the shape fits, of random parts, on a coarse
// lattice (the box offers then lie on the grid) or anywhere, few enough for
// short lists and many enough for full ones.
TEST(CandidatePositions, ListsInOfferingOrderEqualThePlainReading) {
    namespace t = plv::testing;
    std::size_t full = 0;
    std::size_t short_lists = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 g(seed);
        const bool lattice = seed % 3 == 0;
        const int n = t::draw_int(g, 1, 48);
        std::vector<Placement> placed;
        for (int i = 0; i < n; ++i) {
            Polygon shape;
            if (t::draw_int(g, 0, 2) == 0) {
                const double w = lattice ? 10.0 * t::draw_int(g, 6, 25) : t::draw(g, 60, 250);
                const double h = lattice ? 10.0 * t::draw_int(g, 5, 20) : t::draw(g, 50, 200);
                const double b = lattice ? 10.0 : t::draw(g, 6, 20);
                shape = rectangle(w, h);
                shape.holes.push_back(t::rectangle_ring(b, b, w - 2 * b, h - 2 * b));
            } else {
                shape = t::random_part(g, t::draw(g, 20, 80), i, true).shape;
            }
            const double x = lattice ? 10.0 * t::draw_int(g, 0, 150) : t::draw(g, 0, 1500);
            const double y = lattice ? 10.0 * t::draw_int(g, 0, 100) : t::draw(g, 0, 1000);
            placed.push_back(placed_at(shape, x, y));
        }
        const Polygon shape = t::draw_int(g, 0, 1) == 0
                                  ? rectangle(t::draw(g, 10, 40), t::draw(g, 10, 30))
                                  : t::random_part(g, t::draw(g, 10, 40), 99, true).shape;
        const double spacing = t::draw_int(g, 0, 1) == 0 ? 0.0 : 5.0;

        const std::vector<Point> fast = offered_positions(placed, shape, spacing);
        const std::vector<Point> ref =
            plv::reference::offered_positions(placed, shape, spacing, true);
        ASSERT_EQ(list_difference(fast, ref), "") << seed;
        ++(ref.size() == 5000 ? full : short_lists);
    }
    EXPECT_GE(full, 10u);
    EXPECT_GE(short_lists, 10u);
}

// Copies of one star placed far from the sheet's edges offer positions that
// are nearly all distinct and on the sheet, and of the offers only the box
// offers lie on the grid (beyond 21 copies, where the grid is cut, not all
// of them): a list fills or falls short by a few offers.
TEST(CandidatePositions, ListsOfDistinctOffersNearTheLimitEqualThePlainReading) {
    namespace t = plv::testing;
    std::size_t full = 0;
    std::size_t short_lists = 0;
    for (int points = 8; points <= 12; ++points) {
        std::mt19937 g(static_cast<std::uint32_t>(points));
        const Polygon star =
            geom::normalize_polygon(Polygon{t::star_ring(g, 15, 15, points, 8, 15, true), {}});
        const Polygon shape =
            geom::normalize_polygon(Polygon{t::star_ring(g, 6, 6, 3, 3, 6, true), {}});
        std::vector<Placement> placed;
        for (int n = 1; n <= 30; ++n) {
            placed.push_back(placed_at(star, t::draw(g, 300, 2500), t::draw(g, 300, 1200)));
            if (n < 20) continue;
            const std::vector<Point> fast = offered_positions(placed, shape, 2.5);
            const std::vector<Point> ref =
                plv::reference::offered_positions(placed, shape, 2.5, true);
            ASSERT_EQ(list_difference(fast, ref), "") << points << " " << n;
            ++(ref.size() == 5000 ? full : short_lists);
        }
    }
    EXPECT_GE(full, 3u);
    EXPECT_GE(short_lists, 3u);
}

// A spacing that is not a number leaves the sorted coordinate lists out of
// order (and makes every extra position a non-number).
TEST(CandidatePositions, EqualTheLinearScanWhenTheListsAreOutOfOrder) {
    std::mt19937 g(5);
    std::vector<Placement> placed;
    for (int i = 0; i < 25; ++i) {
        placed.push_back(placed_at(rectangle(plv::testing::draw(g, 5, 40), plv::testing::draw(g, 5, 40)),
                                   plv::testing::draw(g, 0, 300), plv::testing::draw(g, 0, 200)));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool extra : {false, true}) {
        const std::vector<Point> fast = plv::candidate_positions(placed, rectangle(7, 9), nan, extra);
        const std::vector<Point> ref = plv::reference::candidate_positions(placed, rectangle(7, 9), nan, extra);
        ASSERT_EQ(list_difference(fast, ref), "");
    }
}

// The duplicate set against the linear scan's relation, for points a hair
// inside and outside the tolerance on each axis, around densely spaced
// coordinates (so wherever the set's own cells have their edges).
TEST(PositionSet, FindsExactlyThePositionsWithinTheTolerance) {
    plv::detail::PositionSet set;
    plv::detail::PositionBuffer points;
    const double deltas[] = {0.0, 0.99e-6, -0.99e-6, 1e-6, -1e-6, 1.01e-6, -1.01e-6, 3e-6};
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        const Point p{100.0 + i * 0.7e-6, 2999.5 - i * 0.3e-6};
        for (const double dx : deltas) {
            for (const double dy : {0.0, 0.99e-6, -1.01e-6}) {
                points.set_size(0);
                points.push_back(p);
                set.start_grid(points);
                set.writer(1).insert(0);
                set.start_extras();
                const Point q{p.x + dx, p.y + dy};
                const bool near = std::fabs(p.x - q.x) <= 1e-6 && std::fabs(p.y - q.y) <= 1e-6;
                if (set.writer(1).add_if_new(q.x, q.y, 1) == near) ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SampleRingPoints, StridesEvenly) {
    plv::Ring ring;
    for (int i = 0; i < 25; ++i) ring.push_back({double(i), 0});
    EXPECT_EQ(plv::sample_ring_points(ring, 30).size(), 25u);
    const std::vector<Point> s = plv::sample_ring_points(ring, 12);  // step 2
    ASSERT_EQ(s.size(), 12u);
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].x, 2.0 * i);
    const std::vector<Point> t = plv::sample_ring_points(ring, 8);  // step 3
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t.back().x, 21.0);
}

TEST(FreeTest, BoxesThatOnlyTouchAreFreeAtSpacingZero) {
    const std::vector<Placement> placed{placed_at(rectangle(10, 10), 0, 0)};
    EXPECT_TRUE(plv::is_position_free(geom::translate_polygon(rectangle(10, 10), 10, 0), placed, 0.0));
    EXPECT_TRUE(plv::is_position_free(geom::translate_polygon(rectangle(10, 10), 10, 10), placed, 0.0));
    EXPECT_FALSE(plv::is_position_free(geom::translate_polygon(rectangle(10, 10), 9.5, 0), placed, 0.0));
}

TEST(FreeTest, OutlinesTouchingInsideOverlappingBoxesConflict) {
    // Two squares turned by 45 degrees sharing part of one diagonal edge.
    const Polygon a{plv::testing::closed({{0, 10}, {10, 0}, {20, 10}, {10, 20}}), {}};
    const Polygon b = geom::translate_polygon(a, 10, 10);
    EXPECT_FALSE(plv::is_position_free(b, {placed_at(a, 0, 0)}, 0.0));
    EXPECT_FALSE(plv::is_position_free(geom::translate_polygon(a, 5, 5), {placed_at(a, 0, 0)}, 0.0));
    EXPECT_TRUE(plv::is_position_free(geom::translate_polygon(a, 10.5, 10.5), {placed_at(a, 0, 0)}, 0.0));
}

TEST(FreeTest, SpacingThresholdHasTheTolerance) {
    const std::vector<Placement> placed{placed_at(rectangle(10, 10), 0, 0)};
    struct Case {
        double gap;
        bool free;
    };
    for (const Case c : {Case{4.9999995, true}, Case{4.999998, false}, Case{5.0, true},
                         Case{3.0, false}}) {
        const Polygon moved = geom::translate_polygon(rectangle(10, 10), 10 + c.gap, 0);
        EXPECT_EQ(plv::is_position_free(moved, placed, 5.0), c.free) << c.gap;
        EXPECT_EQ(plv::reference::is_position_free(moved, placed, 5.0), c.free) << c.gap;
    }
}

TEST(FreeTest, HolesAndContainment) {
    Polygon frame = rectangle(100, 100);
    frame.holes.push_back(plv::testing::rectangle_ring(10, 10, 80, 80));
    const std::vector<Placement> placed{placed_at(frame, 0, 0)};
    // In the hole, clear of its edges by the spacing.
    EXPECT_TRUE(plv::is_position_free(geom::translate_polygon(rectangle(60, 60), 15, 15), placed, 5.0));
    EXPECT_FALSE(plv::is_position_free(geom::translate_polygon(rectangle(60, 60), 14, 15), placed, 5.0));
    EXPECT_TRUE(plv::is_position_free(geom::translate_polygon(rectangle(60, 60), 11, 15), placed, 0.0));
    // Wholly inside the solid frame: no outlines cross, still a conflict.
    EXPECT_FALSE(plv::is_position_free(geom::translate_polygon(rectangle(4, 4), 3, 3), placed, 0.0));
    EXPECT_FALSE(plv::is_position_free(geom::translate_polygon(rectangle(4, 4), 3, 3), placed, 5.0));
    // A shape around the whole frame.
    EXPECT_FALSE(plv::is_position_free(geom::translate_polygon(rectangle(300, 300), -100, -100),
                                       placed, 0.0));
}

TEST(SpacingAudit, FindsOverlapsAndNearPairsOnOneSheetOnly) {
    plv::NestingResult r;
    r.placements = {placed_at(rectangle(10, 10), 0, 0, 0), placed_at(rectangle(10, 10), 5, 5, 0),
                    placed_at(rectangle(10, 10), 0, 0, 1), placed_at(rectangle(10, 10), 13, 0, 1),
                    placed_at(rectangle(10, 10), 40, 0, 1)};
    const std::vector<plv::SpacingViolation> v = plv::find_spacing_violations(r, 5.0);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].first, 0u);
    EXPECT_EQ(v[0].second, 1u);
    EXPECT_TRUE(v[0].overlap);
    EXPECT_EQ(v[0].distance, 0.0);
    EXPECT_EQ(v[1].first, 2u);
    EXPECT_EQ(v[1].second, 3u);
    EXPECT_FALSE(v[1].overlap);
    EXPECT_DOUBLE_EQ(v[1].distance, 3.0);
    // At spacing 0 only the overlap remains.
    EXPECT_EQ(plv::find_spacing_violations(r, 0.0).size(), 1u);
}

}  // namespace
