#include "dxf/part_builder.hpp"
#include "dxf/paths.hpp"
#include "engine/positions.hpp"
#include "engine/single_pass.hpp"
#include "geometry/predicates.hpp"
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using geom::Point;
using geom::Ring;
using plv::Contour;
using plv::test::circle;
using plv::test::closed_lwpolyline;
using plv::test::entities;
using plv::test::Groups;
using plv::test::line;
using plv::test::operator+;
using plv::test::square_lines;
using plv::test::TempDir;

namespace {

// ---- The joining and classification rules as written, one full scan per
// step, to compare the indexed versions against.

std::vector<Contour> reference_join(std::vector<Ring> pending, double join_tolerance) {
    const double tol = std::max(join_tolerance, 0.001);
    auto near = [&](const Point& a, const Point& b) { return geom::point_distance(a, b) <= tol; };
    std::vector<Contour> out;
    while (!pending.empty()) {
        Ring cur = pending.front();
        pending.erase(pending.begin());
        // Back within tol of its start, and more than a stub there: finished.
        const auto back_at_start = [&] {
            const auto box = geom::ring_bounds(cur);
            return near(cur.front(), cur.back()) && std::hypot(box.width(), box.height()) > 2 * tol;
        };
        bool joined = true;
        while (joined && !back_at_start()) {
            joined = false;
            for (std::size_t k = 0; k < pending.size(); ++k) {
                const Ring c = pending[k];
                Ring next;
                if (near(cur.back(), c.front())) {
                    next = cur;
                    next.insert(next.end(), c.begin() + 1, c.end());
                } else if (near(cur.back(), c.back())) {
                    next = cur;
                    next.insert(next.end(), c.rbegin() + 1, c.rend());
                } else if (near(cur.front(), c.back())) {
                    next = c;
                    next.insert(next.end(), cur.begin() + 1, cur.end());
                } else if (near(cur.front(), c.front())) {
                    next.assign(c.rbegin(), c.rend());
                    next.insert(next.end(), cur.begin() + 1, cur.end());
                } else {
                    continue;
                }
                cur = next;
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
                joined = true;
                break;
            }
        }
        if (cur.size() < 4) continue;
        const auto box = geom::ring_bounds(cur);
        const double d = std::hypot(box.width(), box.height());
        if (d <= 2 * tol) continue;
        const double gap = geom::point_distance(cur.front(), cur.back());
        double length = 0;
        for (std::size_t i = 1; i < cur.size(); ++i) length += geom::point_distance(cur[i - 1], cur[i]);
        if (!(gap <= tol || (length > 1e-6 && gap <= std::max(tol, std::min(d * 0.08, std::min(length * 0.025, 5.0))))))
            continue;
        cur.back() = cur.front();
        Ring ring = plv::clean_ring(cur);
        const double area = plv::contour_area(ring);
        if (area > 0) out.push_back({ring, area});
    }
    return out;
}

std::vector<plv::OuterWithHoles> reference_classify(std::vector<Contour> list) {
    std::stable_sort(list.begin(), list.end(), [](const Contour& a, const Contour& b) { return a.area > b.area; });
    const std::size_t n = list.size();
    std::vector<int> parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        double best = std::numeric_limits<double>::infinity();
        const auto bi = geom::ring_bounds(list[i].ring);
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || !(list[j].area > list[i].area && list[j].area < best)) continue;
            const auto bj = geom::ring_bounds(list[j].ring);
            if (!bi.is_finite() || !bj.is_finite()) continue;
            if (!(bi.min_x >= bj.min_x - 1e-4 && bi.max_x <= bj.max_x + 1e-4 && bi.min_y >= bj.min_y - 1e-4 &&
                  bi.max_y <= bj.max_y + 1e-4))
                continue;
            const Ring& r = list[i].ring;
            Point mean{0, 0};
            for (std::size_t k = 0; k + 1 < r.size(); ++k) mean = {mean.x + r[k].x, mean.y + r[k].y};
            mean = {mean.x / static_cast<double>(r.size() - 1), mean.y / static_cast<double>(r.size() - 1)};
            bool holds = geom::point_in_ring(mean, list[j].ring);
            for (std::size_t k = 0; !holds && k < 12 && k + 1 < r.size(); ++k) holds = geom::point_in_ring(r[k], list[j].ring);
            if (!holds) continue;
            best = list[j].area;
            parent[i] = static_cast<int>(j);
        }
    }
    std::vector<plv::OuterWithHoles> outers;
    std::vector<int> index(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] != -1) continue;
        index[i] = static_cast<int>(outers.size());
        outers.push_back({list[i].ring, list[i].area, {}});
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] == -1) continue;
        std::size_t root = i;
        while (parent[root] != -1) root = static_cast<std::size_t>(parent[root]);
        plv::OuterWithHoles& o = outers[static_cast<std::size_t>(index[root])];
        o.holes.push_back(list[i]);
        o.islands.push_back(parent[i] != static_cast<int>(root) ? 1 : 0);
    }
    return outers;
}

void expect_same_ring(const Ring& a, const Ring& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].x, b[i].x);
        ASSERT_EQ(a[i].y, b[i].y);
    }
}

// The classification of list equals the pairwise rule's: the same outers,
// holes and islands, in the same order.
void expect_pairwise_classification(const std::vector<Contour>& list, const std::string& what) {
    const auto got = plv::classify_contours(list);
    const auto want = reference_classify(list);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        expect_same_ring(got[i].outer, want[i].outer);
        ASSERT_EQ(got[i].holes.size(), want[i].holes.size()) << what;
        for (std::size_t k = 0; k < got[i].holes.size(); ++k) {
            expect_same_ring(got[i].holes[k].ring, want[i].holes[k].ring);
            const bool island = k < got[i].islands.size() && got[i].islands[k];
            ASSERT_EQ(island, want[i].islands[k] == 1) << what << ", outer " << i << ", hole " << k;
        }
    }
}

Ring seg(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y2}}; }

Contour contour_of(Ring r) {
    r = plv::clean_ring(r);
    const double a = geom::ring_area(r);
    return {r, a};
}

Ring rect(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}}; }

Ring circle_ring(double cx, double cy, double r, int n = 64) {
    Ring out;
    for (int i = 0; i < n; ++i) {
        const double a = i * 6.283185307179586 / n;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    out.push_back(out.front());
    return out;
}

Contour circle_contour(double cx, double cy, double r, int n = 24) { return contour_of(circle_ring(cx, cy, r, n)); }

std::vector<plv::Part> parts_of(const std::string& text, const std::string& name = "drawing.dxf",
                                plv::DxfImportSettings settings = {}) {
    const auto geometry = plv::read_dxf_text(text, settings);
    return plv::parts_from_geometry(geometry, fs::path("/some/folder") / name, settings);
}

std::vector<std::string> names(const std::vector<plv::Part>& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.push_back(p.name);
    return out;
}

}  // namespace

// ---- Chaining and closing -----------------------------------------------------

TEST(DxfChaining, SquareOfLinesInAnyOrderAndDirection) {
    const std::vector<Ring> sides{seg(0, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100), seg(0, 100, 0, 0)};
    std::vector<int> order{0, 1, 2, 3};
    int combos = 0;
    do {
        for (int flips = 0; flips < 16; ++flips) {
            std::vector<Ring> chains;
            for (int k = 0; k < 4; ++k) {
                Ring s = sides[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
                if (flips & (1 << k)) std::reverse(s.begin(), s.end());
                chains.push_back(s);
            }
            const auto contours = plv::join_chains(chains, 0.2);
            ASSERT_EQ(contours.size(), 1u);
            EXPECT_EQ(contours[0].area, 10000.0);
            EXPECT_EQ(contours[0].ring.size(), 5u);
            ++combos;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(combos, 384);
}

TEST(DxfChaining, GapsTolerancesAndWhichEndSurvives) {
    const struct {
        const char* what;
        std::vector<Ring> chains;
        double join;
        std::size_t contours;
        double area;
    } cases[] = {
        // A gap of 0.15 between two sides is joined at 0.2; the point of the
        // chain being built survives.
        {"gap 0.15", {seg(0, 0, 100, 0), seg(100, 0.15, 100, 100), seg(100, 100, 0, 100), seg(0, 100, 0, 0)}, 0.2, 1,
         10000.0},
        // A gap of 0.3 is not joined, but the chain closes within the
        // allowance: its last point (100, 0) is replaced by (100, 0.3).
        {"gap 0.3", {seg(0, 0, 100, 0), seg(100, 0.3, 100, 100), seg(100, 100, 0, 100), seg(0, 100, 0, 0)}, 0.2, 1,
         9985.0},
        // A join tolerance of 0 acts as 0.001.
        {"join 0", {seg(0, 0, 100, 0), seg(100, 0.0005, 100, 100), seg(100, 100, 0, 100), seg(0, 100, 0, 0)}, 0.0,
         1, 10000.0},
        // Joined at the start of the chain: the other chain's point survives.
        {"test 3", {seg(0, 0, 100, 0), Ring{{100, 100}, {0, 100}, {-0.1, 0}}, seg(100, 0, 100, 100)}, 0.2, 1, 10005.0},
        {"test 4", {seg(0, 0, 100, 0), Ring{{-0.1, 0}, {0, 100}, {100, 100}}, seg(100, 0, 100, 100)}, 0.2, 1, 10005.0},
        {"test 2", {seg(0, 0, 100, 0), Ring{{0, 0}, {0, 100}, {100, 100}, {100.1, 0}}}, 0.2, 1, 10000.0},
        // An open U of side 100: its gap of 100 is beyond the allowance of 5.
        {"open U", {seg(0, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100)}, 0.2, 0, 0.0},
        // Fewer than 4 points: dropped even though closed.
        {"short", {Ring{{0, 0}, {10, 0}, {0, 0}}}, 0.2, 0, 0.0},
        // Closed but without area.
        {"flat", {Ring{{0, 0}, {10, 0}, {20, 0}, {0, 0}}}, 0.2, 0, 0.0},
    };
    for (const auto& c : cases) {
        const auto contours = plv::join_chains(c.chains, c.join);
        ASSERT_EQ(contours.size(), c.contours) << c.what;
        if (c.contours == 1) {
            EXPECT_NEAR(contours[0].area, c.area, 1e-9) << c.what;
        }
    }
}

TEST(DxfChaining, ChainClosesIntoATriangle) {
    const auto contours = plv::join_chains({Ring{{0, 0}, {100, 0}, {100, 100}, {2, 1}}}, 0.2);
    ASSERT_EQ(contours.size(), 1u);
    expect_same_ring(contours[0].ring, {{0, 0}, {100, 0}, {100, 100}, {0, 0}});
    EXPECT_EQ(contours[0].area, 5000.0);
}

TEST(DxfChaining, SameAsTheFullScanOnRandomSegmentSoups) {
    std::mt19937 g(5);
    for (int round = 0; round < 300; ++round) {
        // End points on a coarse grid, nudged within the tolerance, so that
        // many chains meet several others.
        std::uniform_int_distribution<int> coord(0, 4 + round % 6);
        std::uniform_real_distribution<double> nudge(-0.09, 0.09);
        std::uniform_int_distribution<int> count(1, 40);
        std::vector<Ring> chains;
        for (int i = count(g); i > 0; --i) {
            Ring c;
            const int pts = 2 + static_cast<int>(g() % 3);
            for (int k = 0; k < pts; ++k) c.push_back({coord(g) * 10.0 + nudge(g), coord(g) * 10.0 + nudge(g)});
            chains.push_back(c);
        }
        const auto got = plv::join_chains(chains, 0.2);
        const auto want = reference_join(chains, 0.2);
        ASSERT_EQ(got.size(), want.size()) << round;
        for (std::size_t i = 0; i < got.size(); ++i) {
            expect_same_ring(got[i].ring, want[i].ring);
            EXPECT_EQ(got[i].area, want[i].area);
        }
    }
}

TEST(DxfChaining, EndsThatAreNotFiniteNeverJoin) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Ring> chains{seg(inf, 0, 0, 0), seg(0, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100),
                             seg(0, 100, 0, 0), seg(nan, nan, 1e300, 1e300), seg(1e300, 1e300, 5, 5)};
    const auto got = plv::join_chains(chains, 0.2);
    const auto want = reference_join(chains, 0.2);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) expect_same_ring(got[i].ring, want[i].ring);
}

// ---- Generated drawings where an index could go wrong or slow -------------------

// Squares of side 10 on a 20 mm pitch, their sides shuffled and some reversed,
// moved by offset (even integers stay exact up to 2^54).
std::vector<Ring> shuffled_squares(int squares, double offset, unsigned seed) {
    std::vector<Ring> sides;
    for (int i = 0; i < squares; ++i) {
        const double x = offset + (i % 50) * 20.0, y = offset + (i / 50) * 20.0;
        sides.push_back(seg(x, y, x + 10, y));
        sides.push_back(seg(x + 10, y, x + 10, y + 10));
        sides.push_back(seg(x + 10, y + 10, x, y + 10));
        sides.push_back(seg(x, y + 10, x, y));
    }
    std::mt19937 g(seed);
    std::shuffle(sides.begin(), sides.end(), g);
    for (Ring& r : sides) {
        if (g() & 1) std::reverse(r.begin(), r.end());
    }
    return sides;
}

// Chains of two or three points whose ends all lie in one spot of 0.35 x 0.35,
// so that every end is near many others and some ends near it are beyond 0.2.
std::vector<Ring> crowded_spot(int chains, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(0.0, 0.35);
    std::vector<Ring> out;
    for (int i = 0; i < chains; ++i) {
        Ring r{{u(g), u(g)}};
        if (i % 3 == 0) r.push_back({50.0 + u(g), u(g)});
        r.push_back({u(g), u(g)});
        out.push_back(r);
    }
    return out;
}

std::vector<Ring> copies(const std::vector<Ring>& chains, int times) {
    std::vector<Ring> out;
    for (int t = 0; t < times; ++t) out.insert(out.end(), chains.begin(), chains.end());
    return out;
}

std::vector<Ring> operator+(std::vector<Ring> a, const std::vector<Ring>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DxfChaining, SameAsTheFullScanOnGeneratedDrawings) {
    const std::vector<Ring> square{seg(0, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100), seg(0, 100, 0, 0)};
    // Lines from near one centre, their inner ends nudged within the tolerance.
    std::vector<Ring> star;
    for (int i = 0; i < 120; ++i) {
        const double a = i * 0.05;
        star.push_back(seg(0.001 * (i % 7), -0.001 * (i % 5), 30 * std::cos(a), 30 * std::sin(a)));
    }
    const struct {
        const char* what;
        std::vector<Ring> chains;
        double join;
    } cases[] = {
        {"duplicated line", copies({seg(10, 10, 60, 10)}, 300) + square, 0.2},
        {"duplicated square", copies(square, 60), 0.2},
        {"crowded spot", crowded_spot(400, 1), 0.2},
        {"crowded spot, wide tolerance", crowded_spot(300, 2), 5.0},
        {"crowded spot, tolerance 0", crowded_spot(300, 3), 0.0},
        {"star", star + copies(star, 2), 0.2},
        {"squares near the origin", shuffled_squares(300, 0.0, 4), 0.2},
        {"squares at 1e16", shuffled_squares(300, 1e16, 5), 0.2},
        {"squares at -3e15", shuffled_squares(300, -3e15, 6), 0.2},
        {"squares at 1e300", shuffled_squares(50, 1e300, 7), 0.2},
        {"near, far and crowded", shuffled_squares(100, 1e16, 8) + crowded_spot(200, 9) + shuffled_squares(100, 0, 10),
         0.2},
    };
    for (const auto& c : cases) {
        const auto got = plv::join_chains(c.chains, c.join);
        const auto want = reference_join(c.chains, c.join);
        ASSERT_EQ(got.size(), want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            expect_same_ring(got[i].ring, want[i].ring);
            EXPECT_EQ(got[i].area, want[i].area) << c.what;
        }
    }
}

// A look-up examines a few ends and boxes of ends per chain however the ends
// lie: all on two points, crowded into one spot, or far out, where every
// finite coordinate costs what it costs near the origin.
TEST(DxfChaining, LookUpWorkStaysNearLinear) {
    const struct {
        const char* what;
        std::vector<Ring> chains;
        std::size_t steps_per_chain;
    } cases[] = {
        {"20000 copies of one line", copies({seg(10, 10, 60, 10)}, 20000), 4},
        {"20000 chains in one spot", crowded_spot(20000, 11), 40},
        {"5000 squares near the origin", shuffled_squares(5000, 0.0, 12), 6},
        {"5000 squares at 1e16", shuffled_squares(5000, 1e16, 12), 6},
    };
    for (const auto& c : cases) {
        std::size_t steps = 0;
        plv::join_chains(c.chains, 0.2, &steps);
        EXPECT_LE(steps, c.steps_per_chain * c.chains.size()) << c.what;
    }
    std::size_t near = 0, far = 0;
    EXPECT_EQ(plv::join_chains(shuffled_squares(2000, 0.0, 13), 0.2, &near).size(), 2000u);
    EXPECT_EQ(plv::join_chains(shuffled_squares(2000, 1e16, 13), 0.2, &far).size(), 2000u);
    EXPECT_EQ(near, far);
}

// An outline ends where it comes back to its start, also when it is taken
// closed; what else meets its ends makes outlines of its own.
TEST(DxfChaining, OutlineEndsWhereItComesBackToItsStart) {
    const std::vector<Ring> square{seg(0, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100), seg(0, 100, 0, 0)};
    const Ring closed_square{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    Ring reversed_square = closed_square;
    std::reverse(reversed_square.begin(), reversed_square.end());
    // Two strips laid edge to edge, the shared edge drawn twice 0.0015 apart.
    const std::vector<Ring> strips{seg(0, 0, 100, 0), seg(100, 0, 100, 10), seg(100, 10, 0, 10), seg(0, 10, 0, 0),
                                   seg(0, 10.0015, 100, 10.0015), seg(100, 10.0015, 100, 20), seg(100, 20, 0, 20),
                                   seg(0, 20, 0, 10.0015)};
    const struct {
        const char* what;
        std::vector<Ring> chains;
        std::vector<double> areas;
    } cases[] = {
        {"one outline closed four times over", {closed_square, closed_square, reversed_square, closed_square},
         {10000, 10000, 10000, 10000}},
        {"a line runs on from the start", square + std::vector<Ring>{seg(0, 0, -30, -30)}, {10000}},
        {"squares meeting at the start corner",
         square + std::vector<Ring>{seg(0, 0, -50, 0), seg(-50, 0, -50, -50), seg(-50, -50, 0, -50), seg(0, -50, 0, 0)},
         {10000, 2500}},
        {"strips edge to edge", strips, {1000, 999.85}},
        // Short entities at the start: the chain is no more than a stub there
        // and goes on.
        // Short entities left where the outline came back to its start make
        // a loop within the tolerance of one spot: no outline.
        {"a speck left at the start",
         square + std::vector<Ring>{seg(0, 0, 0.05, 0), seg(0.05, 0, 0.05, 0.05), seg(0.05, 0.05, 0.01, 0.02)},
         {10000}},
        {"stubs at the start",
         {seg(0, 0, 0.05, 0), seg(0.05, 0, 0.1, 0), seg(0.1, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100),
          seg(0, 100, 0, 0)},
         {10000}},
    };
    for (const auto& c : cases) {
        const auto contours = plv::join_chains(c.chains, 0.2);
        ASSERT_EQ(contours.size(), c.areas.size()) << c.what;
        for (std::size_t i = 0; i < contours.size(); ++i) EXPECT_NEAR(contours[i].area, c.areas[i], 1e-6) << c.what;
    }
}

// Arcs drawn twice join into loops out and back along themselves: closed,
// but enclosing nothing, whatever the rounding of their area leaves.
TEST(DxfChaining, LoopOutAndBackIsDropped) {
    for (const double cx : {30.0, 60.0, 90.0, 1e6 + 0.5}) {
        Ring arc;
        for (int i = 0; i <= 40; ++i) {
            const double a = (20 + i * 3.5) * 3.141592653589793 / 180;
            arc.push_back({cx + 12 * std::cos(a), 40 + 12 * std::sin(a)});
        }
        EXPECT_TRUE(plv::join_chains({arc, arc}, 0.2).empty()) << cx;
    }
}

// ---- Repeated outlines --------------------------------------------------------

TEST(DxfRepeatedOutlines, EveryPointOfEachNearTheOther) {
    const Ring square = rect(0, 0, 100, 100);
    Ring turned{{100, 100}, {0, 100}, {0, 0}, {100, 0}, {100, 100}};  // other start and direction
    // The same square with 25 points a side: its points lie on the square's
    // sides, far from its corners.
    Ring dense;
    for (int i = 0; i < 100; ++i) {
        const double t = (i % 25) * 4.0;
        const int side = i / 25;
        dense.push_back(side == 0 ? Point{t, 0} : side == 1 ? Point{100, t} : side == 2 ? Point{100 - t, 100}
                                                                                        : Point{0, 100 - t});
    }
    dense.push_back(dense.front());
    // A notch 0.5 deep in the bottom side: every point of the square lies on
    // it, not every point of it on the square.
    const Ring notched{{0, 0}, {40, 0}, {40, 0.5}, {60, 0.5}, {60, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::vector<Ring> outlines;
        std::vector<std::size_t> kept;  // indices of the outlines kept
    } cases[] = {
        {"other start and direction", {square, turned}, {0}},
        {"points on the other's sides", {dense, square, dense}, {0}},
        {"moved by 0.15", {square, rect(0.15, -0.1, 100, 100)}, {0}},
        {"moved by 0.3", {square, rect(0.3, 0, 100, 100)}, {0, 1}},
        {"notch deeper than the tolerance", {square, notched}, {0, 1}},
        {"notch, the other way", {notched, square}, {0, 1}},
        {"circles of radius 10 and 10.1", {circle_ring(0, 0, 10), circle_ring(0, 0, 10.1)}, {0}},
        {"circles of radius 10 and 10.5", {circle_ring(0, 0, 10), circle_ring(0, 0, 10.5)}, {0, 1}},
        {"a square inside, 0.3 in", {square, rect(0.3, 0.3, 99.4, 99.4)}, {0, 1}},
        {"three times, the first kept", {turned, square, square, rect(200, 0, 10, 10), turned}, {0, 3}},
        {"not finite", {Ring{{inf, 0}, {1, 0}, {1, 1}, {inf, 0}}, Ring{{inf, 0}, {1, 0}, {1, 1}, {inf, 0}}}, {0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<Contour> contours;
        for (const Ring& r : c.outlines) contours.push_back({r, geom::ring_area(r)});
        const std::size_t dropped = plv::drop_repeated_outlines(contours, 0.2);
        ASSERT_EQ(contours.size(), c.kept.size()) << c.what;
        EXPECT_EQ(dropped, c.outlines.size() - c.kept.size()) << c.what;
        for (std::size_t i = 0; i < c.kept.size(); ++i) expect_same_ring(contours[i].ring, c.outlines[c.kept[i]]);
    }
}

// The test reads a few candidates per outline and a few boxes of segments
// per point: equal outlines in a grid, rings of circles close together, and
// copies of both.
TEST(DxfRepeatedOutlines, WorkStaysNearLinear) {
    std::vector<Contour> grid;
    for (int i = 0; i < 10000; ++i) grid.push_back(contour_of(rect((i % 100) * 10.3, (i / 100) * 10.3, 10, 10)));
    // Squares 0.25 apart, each near eight others, none repeating another.
    std::vector<Contour> crowded;
    for (int i = 0; i < 10000; ++i) crowded.push_back(contour_of(rect((i % 100) * 0.25, (i / 100) * 0.25, 10, 10)));
    std::vector<Contour> rings;
    for (int i = 0; i < 3000; ++i) rings.push_back(circle_contour(0, 0, 10 + 0.25 * i, 64));
    const auto twice = [](std::vector<Contour> list) {
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) list.push_back(list[i]);
        return list;
    };
    const struct {
        const char* what;
        std::vector<Contour> contours;
        std::size_t dropped;
        std::size_t steps_per_point;
    } cases[] = {
        {"10000 equal squares in a grid", grid, 0, 4},
        {"the squares twice", twice(grid), 10000, 8},
        {"10000 squares 0.25 apart", crowded, 0, 10},
        {"3000 concentric circles 0.25 apart", rings, 0, 4},
        {"the circles twice", twice(rings), 3000, 16},
    };
    for (const auto& c : cases) {
        std::size_t points = 0;
        for (const Contour& k : c.contours) points += k.ring.size();
        std::vector<Contour> list = c.contours;
        std::size_t steps = 0;
        EXPECT_EQ(plv::drop_repeated_outlines(list, 0.2, &steps), c.dropped) << c.what;
        EXPECT_LE(steps, c.steps_per_point * points) << c.what;
    }
}

// ---- Classification -----------------------------------------------------------

TEST(DxfClassification, NestingBoxesAndEqualAreas) {
    const struct {
        const char* what;
        std::vector<Contour> contours;
        std::vector<std::size_t> holes_per_outer;
    } cases[] = {
        {"circles 50/20", {contour_of(circle_ring(0, 0, 20)), contour_of(circle_ring(0, 0, 50))}, {1}},
        {"circles 50/30/10",
         {contour_of(circle_ring(0, 0, 10)), contour_of(circle_ring(0, 0, 50)), contour_of(circle_ring(0, 0, 30))},
         {2}},
        // A square in the notch of an L: inside the L's box, outside its outline.
        {"notch",
         {contour_of({{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}}), contour_of(rect(60, 60, 20, 20))},
         {0, 0}},
        // Poking out of the larger box by at most 1e-4, test point inside.
        {"poke 5e-5", {contour_of(rect(0, 0, 100, 100)), contour_of(rect(50, 10, 50.00005, 10))}, {1}},
        {"poke 2e-4", {contour_of(rect(0, 0, 100, 100)), contour_of(rect(50, 10, 50.0002, 10))}, {0, 0}},
        // The same outline twice: equal areas, neither holds the other.
        {"duplicate", {contour_of(rect(0, 0, 10, 10)), contour_of(rect(0, 0, 10, 10))}, {0, 0}},
        // The mean of the smaller outline lies in the notch of the U, outside
        // it; its first vertex lies inside: still a hole.
        {"vertex test",
         {contour_of({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100}, {0, 100}}),
          contour_of(rect(20, 40, 30, 20))},
         {1}},
    };
    for (const auto& c : cases) {
        const auto outers = plv::classify_contours(c.contours);
        ASSERT_EQ(outers.size(), c.holes_per_outer.size()) << c.what;
        for (std::size_t i = 0; i < outers.size(); ++i) EXPECT_EQ(outers[i].holes.size(), c.holes_per_outer[i]) << c.what;
    }
}

TEST(DxfClassification, EqualAreasKeepTheirOrderAndBadAreasAreDropped) {
    std::vector<Contour> list;
    for (int x : {400, 0, 800, 200, 600}) list.push_back(contour_of(rect(x, 0, 50, 50)));
    list.push_back(contour_of(rect(0, 100, 60, 60)));
    Contour nan_area{rect(0, 0, 1000, 1000), std::numeric_limits<double>::quiet_NaN()};
    Contour inf_area{rect(0, 0, 1000, 1000), std::numeric_limits<double>::infinity()};
    list.insert(list.begin() + 2, nan_area);
    list.push_back(inf_area);
    const auto outers = plv::classify_contours(list);
    ASSERT_EQ(outers.size(), 6u);
    EXPECT_EQ(outers[0].area, 3600.0);
    const double xs[] = {400, 0, 800, 200, 600};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(outers[i + 1].outer[0].x, xs[i]);
        EXPECT_TRUE(outers[i + 1].holes.empty());
    }
}

TEST(DxfClassification, SameAsThePairwiseRuleOnRandomLayouts) {
    std::mt19937 g(9);
    for (int round = 0; round < 200; ++round) {
        std::uniform_real_distribution<double> pos(0, 200);
        std::uniform_real_distribution<double> size(1, 120);
        std::vector<Contour> list;
        const int n = 1 + static_cast<int>(g() % 60);
        for (int i = 0; i < n; ++i) {
            const double x = std::floor(pos(g)), y = std::floor(pos(g)), w = std::floor(size(g));
            switch (g() % 4) {
                case 0: list.push_back(contour_of(rect(x, y, w, std::floor(size(g))))); break;
                case 1: list.push_back(contour_of(circle_ring(x, y, w / 2, 24))); break;
                case 2: list.push_back(contour_of({{x, y}, {x + w, y}, {x + w, y + w / 3}, {x + w / 3, y + w / 3},
                                                   {x + w / 3, y + w}, {x, y + w}}));
                    break;
                default: list.push_back(list.empty() ? contour_of(rect(x, y, w, w)) : list[g() % list.size()]); break;
            }
        }
        expect_pairwise_classification(list, "round " + std::to_string(round));
    }
}

std::vector<Contour> concentric(int count, int each = 1) {
    std::vector<Contour> out;
    for (int i = 1; i <= count; ++i) {
        for (int k = 0; k < each; ++k) out.push_back(circle_contour(0, 0, i));
    }
    return out;
}

// A plate with holes on a grid, listed holes first.
std::vector<Contour> perforated(int side) {
    std::vector<Contour> out;
    for (int i = 0; i < side * side; ++i) out.push_back(circle_contour(10 + (i % side) * 10, 10 + (i / side) * 10, 3, 12));
    out.push_back(contour_of(rect(0, 0, side * 10 + 10, side * 10 + 10)));
    return out;
}

TEST(DxfClassification, SameAsThePairwiseRuleOnNestedDrawings) {
    // Squares inside squares, each with an L-shaped island whose notch holds
    // a square that is in the L's box but not in the L.
    std::vector<Contour> nest;
    for (int i = 0; i < 40; ++i) {
        const double o = i * 20.0, w = 2000 - 40.0 * i;
        nest.push_back(contour_of(rect(o, o, w, w)));
    }
    for (int i = 0; i < 30; ++i) {
        const double x = 900 + (i % 6) * 30.0, y = 900 + (i / 6) * 30.0;
        nest.push_back(contour_of({{x, y}, {x + 20, y}, {x + 20, y + 8}, {x + 8, y + 8}, {x + 8, y + 20}, {x, y + 20}}));
        nest.push_back(contour_of(rect(x + 12, y + 12, 5, 5)));
    }
    // Long strips stacked, and a frame around all of them.
    std::vector<Contour> strips;
    for (int i = 0; i < 200; ++i) strips.push_back(contour_of(rect(0, i * 3.0, 1000 - i, 2)));
    strips.push_back(contour_of(rect(-1, -1, 1002, 700)));
    const struct {
        const char* what;
        std::vector<Contour> contours;
    } cases[] = {
        {"concentric circles", concentric(300)},
        {"concentric circles, each twice", concentric(100, 2)},
        {"nested squares with islands", nest},
        {"stacked strips in a frame", strips},
        {"perforated plate", perforated(20)},
    };
    for (const auto& c : cases) {
        expect_pairwise_classification(c.contours, c.what);
    }
}

// The search for a parent stops at the first area that holds the contour, and
// boxes far from it are not read: a few candidates per contour.
TEST(DxfClassification, ParentSearchWorkOnDeepNests) {
    // Long strips, each with a square hole, that span the drawing's width.
    std::vector<Contour> strips;
    for (int i = 0; i < 3000; ++i) {
        strips.push_back(contour_of(rect(0, i * 3.0, 1000 - i * 0.1, 2)));
        strips.push_back(contour_of(rect(500, i * 3.0 + 0.5, 1, 1)));
    }
    const struct {
        const char* what;
        std::vector<Contour> contours;
        std::size_t outers;
        std::size_t holes;
        std::size_t tested_per_contour;
    } cases[] = {
        {"5000 concentric circles", concentric(5000), 1, 4999, 2},
        {"2000 concentric circles, each twice", concentric(2000, 2), 2, 3998, 2},
        {"a plate with 4900 holes", perforated(70), 1, 4900, 2},
        {"3000 strips with holes", strips, 3000, 1, 40},
    };
    for (const auto& c : cases) {
        std::size_t tested = 0;
        const auto outers = plv::classify_contours(c.contours, &tested);
        ASSERT_EQ(outers.size(), c.outers) << c.what;
        EXPECT_EQ(outers[0].holes.size(), c.holes) << c.what;
        EXPECT_LE(tested, c.tested_per_contour * c.contours.size()) << c.what;
    }
}

// Concentric C-shaped slots (a grille): every slot's box holds the smaller
// slots' boxes, so each slot asks every larger one, and none holds it. An
// outline asked again and again answers most test points from its grid of
// cells without reading an edge (by bands alone, about 110 edges a
// candidate), and the rest by horizontal bands: a few of its edges per test
// point, not all of them.
TEST(DxfClassification, PointTestsOnAGrilleReadFewEdges) {
    constexpr int kSlots = 400;
    constexpr double kDeg = 3.141592653589793 / 180.0;
    std::vector<Contour> grille;
    for (int k = 0; k < kSlots; ++k) {
        const double r0 = 10.0 + 3.0 * k;
        const double r1 = r0 + 1.5;
        const double a0 = 5.0 + 7.0 * k;
        Ring ring;
        for (int s = 0; s <= 64; ++s) {
            const double a = (a0 + 350.0 * s / 64) * kDeg;
            ring.push_back({r0 * std::cos(a), r0 * std::sin(a)});
        }
        for (int s = 64; s >= 0; --s) {
            const double a = (a0 + 350.0 * s / 64) * kDeg;
            ring.push_back({r1 * std::cos(a), r1 * std::sin(a)});
        }
        ring.push_back(ring.front());
        grille.push_back(contour_of(ring));
    }
    const double half = 10.0 + 3.0 * kSlots + 20.0;
    grille.push_back(contour_of(rect(-half, -half, 2 * half, 2 * half)));
    std::size_t tested = 0;
    std::size_t read = 0;
    const auto outers = plv::classify_contours(grille, &tested, &read);
    ASSERT_EQ(outers.size(), 1u);
    EXPECT_EQ(outers[0].holes.size(), static_cast<std::size_t>(kSlots));
    EXPECT_TRUE(outers[0].islands.empty());
    EXPECT_LE(read, 50 * tested);
}

// A C-shaped slot between radii r0 and r1 around (cx, cy), open from angle
// a0 over 350 degrees, each arc in `steps` segments.
Ring slot_ring(double cx, double cy, double r0, double r1, double a0, int steps) {
    constexpr double kDeg = 3.141592653589793 / 180.0;
    Ring ring;
    for (int s = 0; s <= steps; ++s) {
        const double a = (a0 + 350.0 * s / steps) * kDeg;
        ring.push_back({cx + r0 * std::cos(a), cy + r0 * std::sin(a)});
    }
    for (int s = steps; s >= 0; --s) {
        const double a = (a0 + 350.0 * s / steps) * kDeg;
        ring.push_back({cx + r1 * std::cos(a), cy + r1 * std::sin(a)});
    }
    ring.push_back(ring.front());
    return ring;
}

// Outlines of many points, each asked by many smaller ones, are answered
// from their grids of cells: the parents stay those of the pairwise rule.
// Grilles of slots that touch or cross their neighbours, small outlines on
// the slots' edges and vertices, squares whose corners lie on the sides of
// a slot's cells, slivers, squares on a comb's level edges, and everything
// moved by 1e12 or shrunk to microns.
TEST(DxfClassification, SameAsThePairwiseRuleWhereOutlinesAreAskedOften) {
    std::mt19937 g(41);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 40; ++round) {
        std::vector<Ring> rings;
        const int slots = 8 + static_cast<int>(g() % 30);
        double r = 2 + 5 * u(g);
        for (int k = 0; k < slots; ++k) {
            const double r1 = r + 0.3 + 2 * u(g);
            rings.push_back(slot_ring(0, 0, r, r1, 360 * u(g), 32 + static_cast<int>(g() % 64)));
            // The next slot touches this one, crosses it, or stands clear.
            const int gap = static_cast<int>(g() % 4);
            r = gap == 0 ? r1 : gap == 1 ? r1 - 0.2 : r1 + 3 * u(g);
        }
        for (int k = 0; k < 30; ++k) {
            const Ring& slot = rings[g() % static_cast<std::size_t>(slots)];
            const std::size_t at = g() % (slot.size() - 4);
            switch (g() % 4) {
                case 0:  // a wedge on three of the slot's vertices
                    rings.push_back({slot[at], slot[at + 1], slot[at + 2], {0, 0}, slot[at]});
                    break;
                case 1: {  // a little circle on one of its edges
                    const Point& a = slot[at];
                    const Point& b = slot[at + 1];
                    rings.push_back(circle_ring((a.x + b.x) / 2, (a.y + b.y) / 2, 0.1 + u(g), 64));
                    break;
                }
                case 2: {  // a square on the sides of the slot's cells
                    const auto box = geom::ring_bounds(slot);
                    const auto side = [](double lo, double w, int c) { return lo + w * c / 32; };
                    const int cx = static_cast<int>(g() % 30), cy = static_cast<int>(g() % 30);
                    const double x0 = side(box.min_x, box.width(), cx), x1 = side(box.min_x, box.width(), cx + 1 + static_cast<int>(g() % 2));
                    const double y0 = side(box.min_y, box.height(), cy), y1 = side(box.min_y, box.height(), cy + 1);
                    rings.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
                    break;
                }
                default: {  // a sliver from the centre out to the slot
                    const Point& a = slot[at];
                    rings.push_back({{0, 0}, a, {a.x * (1 + 1e-9), a.y * (1 + 1e-9) + 1e-9}, {0, 0}});
                    break;
                }
            }
        }
        // A comb beside the slots, with squares standing on the floors
        // between its teeth: held by the comb only on its level edges.
        const double comb_x = 300 + 10 * u(g);
        Ring comb = {{comb_x, -10}, {comb_x + 200, -10}};
        for (int t = 19; t >= 0; --t) {
            const double x = comb_x + 10 * t;
            comb.insert(comb.end(), {{x + 3, 0}, {x + 3, 20}, {x + 1, 20}, {x + 1, 0}});
        }
        comb.push_back(comb.front());
        rings.push_back(comb);
        for (int k = 0; k < 12; ++k) {
            const double x = comb_x + 10 * static_cast<double>(g() % 19) + 3.5 + 5 * u(g);
            rings.push_back({{x, 0}, {x + 0.5, 0}, {x + 0.5, 0.5}, {x, 0.5}, {x, 0}});
        }
        const double scale = round % 4 == 1 ? 1e-3 : 1.0;
        const double shift = round % 3 == 2 ? 1e12 : 0.0;
        std::vector<Contour> list;
        for (Ring ring : rings) {
            for (Point& p : ring) p = {p.x * scale + shift, p.y * scale - shift};
            const Contour c = contour_of(ring);
            if (c.area > 0) list.push_back(c);
        }
        std::shuffle(list.begin(), list.end(), g);
        expect_pairwise_classification(list, "round " + std::to_string(round));
    }
}

// ---- Parts --------------------------------------------------------------------

TEST(DxfParts, NamesCountOnlySurvivingParts) {
    const struct {
        const char* what;
        Groups groups;
        double min_area;
        std::vector<std::string> names;
    } cases[] = {
        {"one", square_lines(0, 0, 50), 1.0, {"plate"}},
        {"two", square_lines(100, 0, 20) + square_lines(0, 0, 50), 1.0, {"plate-1", "plate-2"}},
        // Outer areas 2500, 1600 and 900; the second has a 30 x 30 hole, so its
        // net area of 700 is below min_area, and it uses no number.
        {"three", square_lines(0, 0, 50) + square_lines(100, 0, 40) + square_lines(105, 5, 30) +
                      square_lines(200, 0, 30),
         800.0, {"plate-1", "plate-2"}},
        {"one of two dropped", square_lines(0, 0, 50) + square_lines(100, 0, 0.5), 1.0, {"plate-1"}},
        {"none", square_lines(0, 0, 0.5), 1.0, {}},
    };
    for (const auto& c : cases) {
        plv::DxfImportSettings settings;
        settings.min_area = c.min_area;
        EXPECT_EQ(names(parts_of(entities(c.groups), "plate.dxf", settings)), c.names) << c.what;
    }
}

TEST(DxfParts, PartRecordsAreNormalisedAndCarryTheSettings) {
    plv::DxfImportSettings settings;
    settings.quantity = 7;
    const auto parts = parts_of(entities(closed_lwpolyline({{10, 20}, {110, 20}, {110, 80}, {10, 80}}) +
                                         circle(40, 50, 10)),
                                "plate.v2.dxf", settings);
    ASSERT_EQ(parts.size(), 1u);
    const auto& p = parts[0];
    EXPECT_EQ(p.name, "plate.v2");
    EXPECT_EQ(p.quantity, 7);
    EXPECT_TRUE(p.allow_rotation);
    EXPECT_EQ(p.source, plv::path_to_utf8(fs::path("/some/folder") / "plate.v2.dxf"));
    const auto box = geom::ring_bounds(p.shape.outer);
    EXPECT_EQ(box.min_x, 0.0);
    EXPECT_EQ(box.min_y, 0.0);
    EXPECT_EQ(box.max_x, 100.0);
    EXPECT_EQ(box.max_y, 60.0);
    ASSERT_EQ(p.shape.holes.size(), 1u);
    const auto hole = geom::ring_bounds(p.shape.holes[0]);
    EXPECT_NEAR(hole.min_x, 20.0, 1e-9);  // moved with the outer
    EXPECT_NEAR(hole.max_y, 40.0, 1e-9);
}

TEST(DxfParts, MinAreaIsTheNetArea) {
    plv::DxfImportSettings settings;
    settings.min_area = 50;
    // 10 x 10 with a 7 x 7 hole: net 51 survives; with an 8 x 8 hole, net 36 does not.
    const auto keep = parts_of(entities(square_lines(0, 0, 10) + square_lines(1, 1, 7)), "a.dxf", settings);
    const auto drop = parts_of(entities(square_lines(0, 0, 10) + square_lines(1, 1, 8)), "a.dxf", settings);
    EXPECT_EQ(keep.size(), 1u);
    EXPECT_TRUE(drop.empty());
    // An island with a corner 0.03 beyond its triangular hole takes nothing:
    // 10000 less the 1800 hole is 8200, above a minimum of 8000.
    settings.min_area = 8000;
    const auto island = parts_of(entities(square_lines(0, 0, 100) + closed_lwpolyline({{20, 20}, {80, 20}, {20, 80}}) +
                                          closed_lwpolyline({{30, 30}, {60, 30}, {50.02, 50.02}, {30, 60}})),
                                 "a.dxf", settings);
    ASSERT_EQ(island.size(), 1u);
    EXPECT_EQ(plv::part_net_area(island[0]), 8200.0);
}

// ---- Whole loads of real and generated drawings ---------------------------------

TEST(DxfLoad, FixturesGiveTheirDrawnParts) {
    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(plv::test::read_table_rows("expected_parts.tsv", rows));
    int files = 0;
    for (const std::string& row : rows) {
        std::istringstream f(row);
        std::string name;
        std::size_t parts = 0, holes = 0;
        double area = 0, rel = 0;
        f >> name >> parts >> holes >> area >> rel;
        const fs::path file = plv::test::data_dir() / plv::path_from_utf8(name);
        const auto got = plv::load_dxf_parts({file}, plv::DxfImportSettings{});
        ASSERT_EQ(got.size(), parts) << name;
        std::size_t got_holes = 0;
        double got_area = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            got_holes += got[i].shape.holes.size();
            got_area += plv::part_net_area(got[i]);
            const std::string stem = name.substr(0, name.size() - 4);
            EXPECT_EQ(got[i].name, parts == 1 ? stem : stem + "-" + std::to_string(i + 1));
            EXPECT_EQ(got[i].source, plv::path_to_utf8(file));
        }
        EXPECT_EQ(got_holes, holes) << name;
        EXPECT_NEAR(got_area, area, std::max(area * rel, 1e-6)) << name;
        ++files;
    }
    EXPECT_GE(files, 15);
}

// The report counts the part outlines dropped as below the minimum area, so
// that a file giving no part can say why.
// A part's material is its outer less the holes whose parent is the outer,
// as the builder nested them: an island takes nothing, however its flattened
// outline meets the hole's. A tangent island gives one figure at any angle.
// Where no outline stands in a hole the figure is the shape's own, to the
// bit; the drawings where the shape's own rule sees no island are named.
TEST(DxfLoad, MaterialFollowsTheBuildersNesting) {
    const auto load = [](const std::string& name) {
        return plv::load_dxf_parts({plv::test::data_dir() / name}, plv::DxfImportSettings{});
    };
    std::vector<double> tangent;
    for (const char* name : {"tangent_island_0.dxf", "tangent_island_13.dxf", "tangent_island_45.dxf"}) {
        const auto parts = load(name);
        ASSERT_EQ(parts.size(), 1u) << name;
        ASSERT_EQ(parts[0].shape.holes.size(), 2u) << name;
        const double hole = geom::ring_area(parts[0].shape.holes[0]);
        EXPECT_EQ(plv::part_net_area(parts[0]), geom::ring_area(parts[0].shape.outer) - hole) << name;
        tangent.push_back(plv::part_net_area(parts[0]));
    }
    EXPECT_EQ(tangent[1], tangent[0]);
    EXPECT_EQ(tangent[2], tangent[0]);

    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(plv::test::read_table_rows("expected_parts.tsv", rows));
    std::vector<std::string> differ;
    for (const std::string& row : rows) {
        const std::string name = row.substr(0, row.find('\t'));
        for (const plv::Part& part : load(name)) {
            ASSERT_TRUE(part.net_area.has_value()) << name;
            if (*part.net_area == part.shape.net_area()) continue;
            differ.push_back(name);
            break;
        }
    }
    const std::vector<std::string> want{"tangent_island_13.dxf", "tangent_island_45.dxf", "square_on_round_hole.dxf",
                                        "island_poking_out.dxf"};
    EXPECT_EQ(differ, want);
}

TEST(DxfLoad, OutlinesBelowTheMinimumAreaAreCounted) {
    const struct {
        const char* file;
        double min_area;
        std::size_t parts;
        std::size_t below;
    } cases[] = {
        {"tiny_outlines.dxf", 1.0, 0, 3},
        {"tiny_outlines.dxf", 0.3, 2, 1},
        {"frame_window_parts.dxf", 1.0, 1, 0},
        {"frame_window_parts.dxf", 3401.0, 0, 1},
        {"l_with_notch_square.dxf", 500.0, 1, 1},
        {"open_chains.dxf", 1.0, 1, 0},
        {"dxfp__polylines.dxf", 1.0, 0, 0},
    };
    for (const auto& c : cases) {
        plv::DxfImportSettings settings;
        settings.min_area = c.min_area;
        std::vector<plv::DxfFileReport> reports;
        const auto parts = plv::load_dxf_parts({plv::test::data_dir() / c.file}, settings, &reports);
        EXPECT_EQ(parts.size(), c.parts) << c.file << " " << c.min_area;
        ASSERT_EQ(reports.size(), 1u) << c.file;
        EXPECT_EQ(reports[0].below_min_area, c.below) << c.file << " " << c.min_area;
    }
}

// An outline drawn more than once counts once, and the report says how many
// were left out; a line drawn twice (the shared edge of two outlines) is
// never left out.
TEST(DxfLoad, RepeatedOutlinesAreCountedOnce) {
    const struct {
        const char* file;
        std::size_t repeated;
    } cases[] = {
        {"stacked_layers.dxf", 3},        {"repeated_circles.dxf", 5},   {"p3s__marcosolov9.dxf", 2},
        {"p3s__p3steelprov11.dxf", 2},    {"frames_shared_edges.dxf", 0}, {"arcs_drawn_twice.dxf", 0},
        {"minsert_zero_spacing.dxf", 0},
    };
    for (const auto& c : cases) {
        std::vector<plv::DxfFileReport> reports;
        plv::load_dxf_parts({plv::test::data_dir() / c.file}, plv::DxfImportSettings{}, &reports);
        ASSERT_EQ(reports.size(), 1u) << c.file;
        EXPECT_EQ(reports[0].repeated_outlines, c.repeated) << c.file;
    }
}

// The outline drawn on four layers is one part whose material nothing else
// may take: nested by the engine with 30 small squares, none lies on it.
TEST(DxfLoad, StackedOutlineKeepsItsMaterialWhenNested) {
    std::vector<plv::Part> parts = plv::load_dxf_parts({plv::test::data_dir() / "stacked_layers.dxf"}, {});
    ASSERT_EQ(parts.size(), 1u);
    plv::Part square;
    square.name = "square";
    square.shape.outer = rect(0, 0, 20, 20);
    square.quantity = 30;
    parts.push_back(square);
    const plv::IterativeNestingOptions options;
    const plv::NestingResult result = plv::nest_parts(plv::Sheet{400, 300}, parts, options);
    EXPECT_TRUE(result.unplaced.empty());
    const auto stacked = std::find_if(result.placements.begin(), result.placements.end(),
                                      [](const plv::Placement& p) { return p.part_name == "stacked_layers"; });
    ASSERT_NE(stacked, result.placements.end());
    EXPECT_NEAR(stacked->net_area, 32011, 32011 * 0.005);
    // The part is a 269 x 119 rectangle but for its corners, which the
    // spline's samples cut by far less than a millimetre.
    geom::BoundingBox material = geom::ring_bounds(stacked->shape.outer);
    material = {material.min_x + 1, material.min_y + 1, material.max_x - 1, material.max_y - 1};
    std::size_t squares = 0;
    for (const plv::Placement& p : result.placements) {
        if (p.part_name != "square") continue;
        ++squares;
        EXPECT_FALSE(geom::ring_bounds(p.shape.outer).overlaps(material, 0.0)) << "square " << p.copy_number;
    }
    EXPECT_EQ(squares, 30u);
    EXPECT_TRUE(plv::find_spacing_violations(result, options.spacing).empty());
}

TEST(DxfLoad, InchDrawingStaysInDrawingUnits) {
    const auto parts = plv::load_dxf_parts({plv::test::data_dir() / "inch_plate.dxf"}, plv::DxfImportSettings{});
    ASSERT_EQ(parts.size(), 1u);
    const auto box = geom::ring_bounds(parts[0].shape.outer);
    EXPECT_EQ(box.width(), 4.0);
    EXPECT_EQ(box.height(), 2.0);
    // The application scales afterwards.
    const auto mm = geom::ring_bounds(geom::scale_polygon(parts[0].shape, 25.4).outer);
    EXPECT_NEAR(mm.width(), 101.6, 1e-9);
    EXPECT_NEAR(mm.height(), 50.8, 1e-9);
}

TEST(DxfLoad, FoldersAndRepeatsAndFailures) {
    TempDir dir;
    dir.write("b/two.dxf", entities(square_lines(0, 0, 10) + square_lines(20, 0, 5)));
    dir.write("a.dxf", entities(square_lines(0, 0, 30)));
    dir.write("b/notes.txt", "x");
    const auto parts = plv::load_dxf_parts({dir.path(), dir.path() / "a.dxf"}, plv::DxfImportSettings{});
    EXPECT_EQ(names(parts), (std::vector<std::string>{"a", "a", "two-1", "two-2"}));
    // One bad input: the whole load fails, with no parts.
    EXPECT_THROW(plv::load_dxf_parts({dir.path(), dir.path() / "b/notes.txt"}, plv::DxfImportSettings{}),
                 std::runtime_error);
}

// Squares of lines at a far offset read as the same squares near the origin
// (same parts, names, holes and points), until the doubles out there are too
// coarse for their size: then the file is refused with an error naming it.
TEST(DxfLoad, FarOutPartsReadAsNearTheOriginOrAreRefused) {
    auto drawing = [](double o) {
        Groups g;
        for (int i = 0; i < 12; ++i) {
            const double x = o + i * 40.0, side = 10.0 + 2 * (i % 5);
            g = g + square_lines(x, o, side) + square_lines(x + 2, o + 2, 4);
        }
        return entities(square_lines(o + 1000, o - 500, 64) + g + square_lines(o + 1008, o - 492, 16));
    };
    TempDir dir;
    const auto near = plv::load_dxf_parts({dir.write("near.dxf", drawing(0.0))}, plv::DxfImportSettings{});
    ASSERT_EQ(near.size(), 13u);
    for (double o : {1e9 + 0.25, -7e9 - 0.5}) {
        const auto far = plv::load_dxf_parts({dir.write("near.dxf", drawing(o))}, plv::DxfImportSettings{});
        ASSERT_EQ(far.size(), near.size()) << o;
        for (std::size_t i = 0; i < far.size(); ++i) {
            EXPECT_EQ(far[i].name, near[i].name) << o;
            expect_same_ring(far[i].shape.outer, near[i].shape.outer);
            ASSERT_EQ(far[i].shape.holes.size(), near[i].shape.holes.size()) << o;
            for (std::size_t k = 0; k < far[i].shape.holes.size(); ++k)
                expect_same_ring(far[i].shape.holes[k], near[i].shape.holes[k]);
        }
    }
    const fs::path file = dir.write("far.dxf", drawing(1e16));
    try {
        plv::load_dxf_parts({file}, plv::DxfImportSettings{});
        ADD_FAILURE() << "a part at 1e16 read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "DXF part too far from the origin for its size: " + plv::path_to_utf8(file));
    }
}

// Outlines that lose their area to the rounding of far-out coordinates (a
// 1 x 200 slot at 1e16, whose long sides round onto one line) are refused
// like the far-out parts that survive, whatever entity drew them; an outline
// that spans no more than the join tolerance, or lies near the origin, is
// still dropped without a word.
TEST(DxfLoad, FarOutOutlinesThatCollapseAreRefused) {
    auto line_text = [](const char* x1, const char* y1, const char* x2, const char* y2) {
        return Groups{{0, "LINE"}, {10, x1}, {20, y1}, {11, x2}, {21, y2}};
    };
    const char* x0 = "10000000000000000";
    const char* x1 = "10000000000000200";
    const char* y0 = "10000000000000000";
    const char* y1 = "10000000000000001";
    const Groups slot_lines = line_text(x0, y0, x1, y0) + line_text(x1, y0, x1, y1) + line_text(x1, y1, x0, y1) +
                              line_text(x0, y1, x0, y0);
    const Groups slot_polyline{{0, "LWPOLYLINE"}, {70, "1"}, {10, x0}, {20, y0}, {10, x1}, {20, y0},
                               {10, x1}, {20, y1}, {10, x0}, {20, y1}};
    struct Case {
        const char* name;
        Groups drawing;
        bool refused;
        std::size_t parts;
    };
    const Case cases[] = {
        {"slot of lines at 1e16", slot_lines, true, 0},
        {"slot polyline at 1e16", slot_polyline, true, 0},
        {"slot of lines at 1e16 beside a plate", square_lines(0, 0, 50) + slot_lines, true, 0},
        {"thin slot at 1e12 (area 0.5)", closed_lwpolyline({{1e12, 1e12}, {1e12 + 50, 1e12}, {1e12 + 50, 1e12 + 0.01},
                                                            {1e12, 1e12 + 0.01}}),
         true, 0},
        // Within the join tolerance: no outline to cut, dropped as before.
        {"speck at 1e16", line_text(x0, y0, "10000000000000000.1", y0) + line_text(x0, y0, x0, y1) +
                              line_text(x0, y1, x0, y0) + line_text(x0, y0, x0, y0) + square_lines(0, 0, 50),
         false, 1},
        {"flat polyline near the origin", closed_lwpolyline({{0, 0}, {100, 0}, {50, 0}}) + square_lines(0, 0, 50),
         false, 1},
        {"small part near the origin", closed_lwpolyline({{1000, 1000}, {1000.5, 1000}, {1000.5, 1000.5}}) +
                                           square_lines(0, 0, 50),
         false, 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.write("slot.dxf", entities(c.drawing));
        try {
            const auto parts = plv::load_dxf_parts({file}, plv::DxfImportSettings{});
            EXPECT_FALSE(c.refused);
            EXPECT_EQ(parts.size(), c.parts);
        } catch (const plv::DxfTooFarOut& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(std::string(e.what()),
                      "DXF part too far from the origin for its size: " + plv::path_to_utf8(file));
        }
    }
}

TEST(DxfLoad, NonAsciiFileNames) {
    TempDir dir;
    const std::string stem = "pieza_\xc3\xb1" "and\xc3\xba_\xd0\xb4\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb\xd1\x8c";  // pieza_ñandú_деталь
    const fs::path file = dir.write("\xc3\xa1rbol/" + stem + ".dxf", entities(square_lines(0, 0, 30)));
    ASSERT_TRUE(fs::exists(file));
    const auto parts = plv::load_dxf_parts({plv::path_from_utf8(plv::path_to_utf8(dir.path()))}, plv::DxfImportSettings{});
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, stem);
    EXPECT_EQ(plv::path_from_utf8(parts[0].source), file);
    EXPECT_TRUE(fs::exists(plv::path_from_utf8(parts[0].source)));
    EXPECT_EQ(parts[0].shape.net_area(), 900.0);
}
