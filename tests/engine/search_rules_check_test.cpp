// The rules check of a layout (plv::layout_keeps_rules): angles taken as
// listed within a tiny tolerance, and a spacing test that looks only at
// pairs near each other but answers exactly as testing every placement
// against all before it with is_position_free.

#include "engine/layout_rules.hpp"
#include "engine/positions.hpp"
#include "search_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace search_test;

// Each angle is computed as 360 / n * i, so the same angle reached from two counts can round
// differently: for n = 4 this gives 0, 90, 180 and 270, while 120 comes out of both n = 3 (i = 1)
// and n = 33 (i = 11) by different arithmetic.
std::vector<double> angles(int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(360.0 / n * i);
    return out;
}

// The part's shape is turned about its own origin by `angle` first and moved to (x, y) after, so
// the stored shape matches the recorded angle and position.
plv::Placement placed(const plv::Part& part, double x, double y, double angle = 0.0, int sheet = 0) {
    plv::Placement p;
    p.part_name = part.name;
    p.source = part.source;
    p.shape = geom::translate_polygon(geom::rotate_polygon(part.shape, angle), x, y);
    p.sheet_index = sheet;
    p.x = x;
    p.y = y;
    p.angle = angle;
    return p;
}

// Only spacing and rotations are set; every other option keeps its default, which the rules check
// is expected not to read.
plv::IterativeNestingOptions rules(double spacing, std::vector<double> rotations) {
    plv::IterativeNestingOptions o;
    o.spacing = spacing;
    o.rotations = std::move(rotations);
    return o;
}

// One angle from two rotation counts differs in its last bit: 120 of 3
// rotations is not exactly an angle of 33, 216 of 5 not exactly one of 35.
TEST(LayoutRulesAngles, TheSameAngleFromTwoCountsIsListed) {
    const plv::Part bar = rect_part("bar", 300, 10, 4);
    const plv::Part fixed = rect_part("fixed", 50, 50, 1, false);
    const std::vector<plv::Part> parts{bar, fixed};
    // These are taken from the short lists on purpose, so they carry the rounding of a 3- or
    // 5-step division.
    const double a120 = angles(3)[1];
    const double a240 = angles(3)[2];
    const double a216 = angles(5)[3];
    // The premise: exactly compared, these angles are missing from the new
    // lists.
    const std::vector<double> a33 = angles(33);
    const std::vector<double> a35 = angles(35);
    // Both assertions must hold for the cases below to mean anything: if std::find matched
    // exactly, the tolerance would never be exercised.
    ASSERT_EQ(std::find(a33.begin(), a33.end(), a120), a33.end());
    ASSERT_EQ(std::find(a35.begin(), a35.end(), a216), a35.end());
    const struct {
        const char* what;
        std::vector<plv::Placement> placements;
        std::vector<double> rotations;
        bool keeps;
    } cases[] = {
        {"120 and 240 of 3, now 33 rotations",
         {placed(bar, 0, 0, a120), placed(bar, 400, 0, a240), placed(fixed, 800, 0)}, angles(33), true},
        {"216 of 5, now 35 rotations", {placed(bar, 0, 0, a216), placed(fixed, 800, 0)}, angles(35), true},
        {"every angle of 5 in 35", {placed(bar, 0, 0, angles(5)[1]), placed(bar, 400, 0, angles(5)[2]),
                                    placed(bar, 800, 0, angles(5)[3]), placed(bar, 1200, 0, angles(5)[4])},
         angles(35), true},
        {"120 of 3, now 4 rotations: the angle is gone", {placed(bar, 0, 0, a120)}, angles(4), false},
        {"216 of 5, now 4 rotations: the angle is gone", {placed(bar, 0, 0, a216)}, angles(4), false},
        {"120 and a millionth of a degree", {placed(bar, 0, 0, a120 + 1e-6)}, angles(3), false},
        {"120 and a tenth of the tolerance", {placed(bar, 0, 0, a120 + 1e-10)}, angles(3), true},
        {"a part that never turns, at a rounding of 0", {placed(fixed, 0, 0, 1e-12)}, angles(3), true},
        {"a part that never turns, at 120", {placed(fixed, 0, 0, a120)}, angles(3), false},
    };
    for (const auto& c : cases) {
        plv::NestingResult layout;
        layout.sheet = {3000, 1500};
        layout.placements = c.placements;
        // Spacing 5 on a 3000 x 1500 sheet. The cases bound the angle tolerance from both sides:
        // 120 + 1e-10 is still listed and 120 + 1e-6 is not, and a part that never turns passes at
        // 1e-12 as angle 0.
        EXPECT_EQ(plv::layout_keeps_rules(layout, parts, rules(5, c.rotations)), c.keeps) << c.what;
    }
    // angle_listed is the tolerant lookup both checks use; a NaN angle matches nothing, and an
    // empty list matches nothing, not even 0.
    EXPECT_TRUE(plv::angle_listed(a120, angles(33)));
    EXPECT_FALSE(plv::angle_listed(std::numeric_limits<double>::quiet_NaN(), angles(33)));
    EXPECT_FALSE(plv::angle_listed(0.0, {}));
}

// The check as it was: every placement against all those before it on its
// sheet, with the free test (angles within the tolerance, as now).
bool keeps_rules_reference(const plv::NestingResult& layout, const std::vector<plv::Part>& parts,
                           const plv::IterativeNestingOptions& options) {
    // Parts are keyed by name and source together; with |=, a key listed twice turns if any of its
    // entries allows rotation.
    std::map<std::pair<std::string, std::string>, bool> turns;
    for (const plv::Part& part : parts) turns[{part.name, part.source}] |= part.allow_rotation;
    for (const plv::Placement& p : layout.placements) {
        const auto it = turns.find({p.part_name, p.source});
        const bool listed = plv::angle_listed(p.angle, options.rotations);
        const bool zero = plv::angle_listed(p.angle, {0.0});
        // A part not in the list passes at a listed angle or at 0, a part that turns only at a
        // listed angle, and a part that never turns only at 0, all within the tolerance.
        if (it == turns.end() ? !listed && !zero : (it->second ? !listed : !zero)) return false;
    }
    // Placements are grouped by sheet index, negative indices included, so only placements on one
    // sheet are tested against each other.
    std::map<std::int32_t, std::vector<plv::Placement>> sheets;
    for (const plv::Placement& p : layout.placements) {
        std::vector<plv::Placement>& earlier = sheets[p.sheet_index];
        // Each placement meets only those before it on its sheet, so the pairs tried depend on the
        // order; the first position that is not free ends the check with false.
        if (!plv::is_position_free(p.shape, earlier, options.spacing)) return false;
        earlier.push_back(p);
    }
    return true;
}

// The angle stays at its default and the source is derived from the name, so two shapes under one
// name count as one part.
plv::Placement shape_at(const std::string& name, const plv::Polygon& shape, double x, double y, int sheet) {
    plv::Placement p;
    p.part_name = name;
    p.source = "/jobs/" + name + ".dxf";
    p.shape = geom::translate_polygon(shape, x, y);
    p.x = x;
    p.y = y;
    p.sheet_index = sheet;
    return p;
}

// Seeded layouts: rows of parts laid at the spacing plus or minus a hair,
// some moved onto a neighbour, a frame around them all (a box that covers
// the whole grid), parts far off, on several sheets, with NaN and infinite
// coordinates now and then.
plv::NestingResult random_layout(std::mt19937& g, double spacing) {
    // Five shapes: a 40 x 20 rectangle, an L, a frame, a triangle whose ring repeats its first
    // point, and a rectangle only 0.5 high.
    const std::vector<plv::Polygon> shapes{rectangle(40, 20), l_shape(50, 40, 12), frame(30, 6),
                                           plv::Polygon{{{0, 0}, {35, 0}, {0, 25}, {0, 0}}, {}},
                                           rectangle(60, 0.5)};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(shapes.size()) - 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Offsets subtracted from the gap to the next cell: negative ones bring a part closer than the
    // spacing, the tiny ones sit around the check's tolerance, and 3.0 leaves a clear margin.
    const double hairs[] = {-1e-3, -2e-6, -5e-7, 0.0, 5e-7, 2e-6, 1e-3, 3.0};
    std::uniform_int_distribution<int> hair(0, 7);
    plv::NestingResult layout;
    layout.sheet = {3000, 1500};
    // Between 1 and 3 sheets, 2 to 15 columns and 1 to 10 rows.
    const int sheets = 1 + static_cast<int>(unit(g) * 3);
    const int cols = 2 + static_cast<int>(unit(g) * 14);
    const int rows = 1 + static_cast<int>(unit(g) * 10);
    const double pitch = 60 + spacing;  // wider than every shape plus the spacing
    const bool with_frame = unit(g) < 0.3;
    const double inset = 100 + spacing;
    if (with_frame) {
        // A frame whose hole holds the grid, at the spacing from it or less.
        const double w = cols * pitch + 2 * inset;
        const double h = rows * pitch + 2 * inset;
        plv::Polygon f = rectangle(w, h);
        // With a gap of 100 the hole's edge lies at -spacing, exactly the spacing from the grid's
        // origin; for spacing 5, inset is 105 and the edge falls at -105 + 100 = -5. The frame
        // always goes on sheet 0.
        const double gap = 100 - (unit(g) < 0.5 ? 0.0 : spacing + 1);
        f.holes.push_back({{gap, gap}, {gap, h - gap}, {w - gap, h - gap}, {w - gap, gap}, {gap, gap}});
        layout.placements.push_back(shape_at("frame", f, -inset, -inset, 0));
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int s = pick(g);
            const plv::Polygon& shape = shapes[static_cast<std::size_t>(s)];
            const geom::BoundingBox b = geom::polygon_bounds(shape);
            // Right up to the next column's part at the spacing, give or
            // take a hair, now and then.
            double x = c * pitch;
            // In about one cell in five, a part is moved right so that its right edge ends spacing
            // + hair before the next cell begins; with spacing 5 and hair -2e-6 the gap to a
            // neighbour starting at its cell's edge is 5 - 2e-6.
            if (unit(g) < 0.2) x = (c + 1) * pitch - (b.max_x - b.min_x) - spacing - hairs[hair(g)];
            // The same in y for about one cell in ten, toward the next row.
            const double y = r * pitch + (unit(g) < 0.1 ? pitch - (b.max_y - b.min_y) - spacing - hairs[hair(g)] : 0.0);
            // The sheet is drawn uniformly from 0 to sheets - 1, so neighbours in the grid are
            // often on different sheets.
            layout.placements.push_back(shape_at("part" + std::to_string(s), shape, x, y,
                                                 static_cast<int>(unit(g) * sheets)));
        }
    }
    // Some placements laid onto another one.
    if (unit(g) < 0.3 && !layout.placements.empty()) {
        const std::size_t i = static_cast<std::size_t>(unit(g) * layout.placements.size());
        // Only the copy's shape is moved by dx, up to 30 in x; its x and y keep the old values,
        // since the checks read the shape.
        plv::Placement p = layout.placements[i];
        const double dx = unit(g) * 30;
        p.shape = geom::translate_polygon(p.shape, dx, 0);
        const std::size_t at = static_cast<std::size_t>(unit(g) * layout.placements.size());
        // The copy goes in at a random index, so it may come before or after the placement it was
        // copied from.
        layout.placements.insert(layout.placements.begin() + static_cast<std::ptrdiff_t>(at), p);
    }
    // Far off, NaN and infinite.
    if (unit(g) < 0.2) layout.placements.push_back(shape_at("part0", shapes[0], 1e7, 1e7, 0));
    if (unit(g) < 0.1) {
        plv::Placement p = shape_at("part0", shapes[0], 0, 0, 0);
        // A NaN or infinite vertex tests that both checks give the same answer, whatever the free
        // test makes of such a coordinate.
        p.shape.outer[1].x = std::numeric_limits<double>::quiet_NaN();
        layout.placements.push_back(p);
    }
    if (unit(g) < 0.1) {
        plv::Placement p = shape_at("part0", shapes[0], 0, 0, 0);
        p.shape.outer[2].y = std::numeric_limits<double>::infinity();
        layout.placements.push_back(p);
    }
    // Shuffled now and then, so that later placements lie anywhere.
    if (unit(g) < 0.3) std::shuffle(layout.placements.begin(), layout.placements.end(), g);
    return layout;
}

TEST(LayoutRulesSpacing, AnswersAsEveryPairTestedWithTheFreeTest) {
    // A fixed seed makes the 600 layouts the same on every run.
    std::mt19937 g(36);
    // With no parts every placement is unknown, and shape_at leaves angles at 0, so only the
    // spacing decides.
    const std::vector<plv::Part> parts;  // no part listed: angle 0 passes
    int keeps = 0;
    int breaks = 0;
    for (int i = 0; i < 600; ++i) {
        // The spacing cycles through five values, 1e-7 among them, near the tolerance.
        const double spacing = std::vector<double>{0.0, 1e-7, 2.0, 5.0, 40.0}[static_cast<std::size_t>(i % 5)];
        const plv::NestingResult layout = random_layout(g, spacing);
        const plv::IterativeNestingOptions o = rules(spacing, {0});
        const bool expected = keeps_rules_reference(layout, parts, o);
        ASSERT_EQ(plv::layout_keeps_rules(layout, parts, o), expected) << "layout " << i << ", spacing " << spacing;
        (expected ? keeps : breaks) += 1;
    }
    // Both answers come up often.
    EXPECT_GT(keeps, 100);
    EXPECT_GT(breaks, 100);
}

TEST(LayoutRulesSpacing, EdgeLayouts) {
    const plv::Polygon square = rectangle(10, 10);
    const struct {
        const char* what;
        std::vector<plv::Placement> placements;
        double spacing;
        bool keeps;
    } cases[] = {
        {"empty", {}, 5, true},
        {"one", {shape_at("a", square, 0, 0, 0)}, 5, true},
        {"at the spacing", {shape_at("a", square, 0, 0, 0), shape_at("a", square, 15, 0, 0)}, 5, true},
        {"a hair inside the tolerance", {shape_at("a", square, 0, 0, 0), shape_at("a", square, 15 - 5e-7, 0, 0)}, 5, true},
        {"closer than the spacing", {shape_at("a", square, 0, 0, 0), shape_at("a", square, 14.99, 0, 0)}, 5, false},
        {"the same place on two sheets", {shape_at("a", square, 0, 0, 0), shape_at("a", square, 0, 0, 1)}, 5, true},
        {"the same place on sheet -1", {shape_at("a", square, 0, 0, -1), shape_at("a", square, 0, 0, -1)}, 0, false},
        {"touching, spacing 0", {shape_at("a", square, 0, 0, 0), shape_at("a", square, 10, 10, 0)}, 0, true},
        {"every part at one place", {shape_at("a", square, 0, 0, 0), shape_at("a", square, 0, 0, 0),
                                     shape_at("a", square, 0, 0, 0)}, 0, false},
        {"far apart", {shape_at("a", square, -1e9, 0, 0), shape_at("a", square, 1e9, 0, 0)}, 5, true},
        {"a huge spacing", {shape_at("a", square, 0, 0, 0), shape_at("a", square, 1e6, 0, 0)}, 1e300, false},
    };
    // The sheet is left at its default; the reference and the engine must both give the listed
    // answer, so a wrong expectation shows up in either. The cases bound the spacing tolerance as
    // well: 15 - 5e-7 passes at spacing 5 and 14.99 does not.
    for (const auto& c : cases) {
        plv::NestingResult layout;
        layout.placements = c.placements;
        const plv::IterativeNestingOptions o = rules(c.spacing, {0});
        EXPECT_EQ(keeps_rules_reference(layout, {}, o), c.keeps) << c.what;
        EXPECT_EQ(plv::layout_keeps_rules(layout, {}, o), c.keeps) << c.what;
    }
}

// The batch check must match the single check for every layout and every thread count, including 0
// and 64, more threads than the 41 entries.
TEST(LayoutRulesSpacing, ManyLayoutsOnThreadsAnswerEachAsAlone) {
    std::mt19937 g(7);
    std::vector<plv::NestingResult> layouts;
    for (int i = 0; i < 40; ++i) layouts.push_back(random_layout(g, 5.0));
    std::vector<const plv::NestingResult*> list;
    for (const plv::NestingResult& l : layouts) list.push_back(&l);
    // A null entry is appended; the batch answers true for it.
    list.push_back(nullptr);
    const plv::IterativeNestingOptions o = rules(5.0, {0});
    for (const unsigned threads : {0u, 1u, 3u, 64u}) {
        const std::vector<bool> answers = plv::layouts_keep_rules(list, {}, o, threads);
        ASSERT_EQ(answers.size(), list.size());
        for (std::size_t i = 0; i < layouts.size(); ++i)
            EXPECT_EQ(answers[i], plv::layout_keeps_rules(layouts[i], {}, o)) << i << ", " << threads << " threads";
        EXPECT_TRUE(answers.back());
    }
    // An empty list gives an empty answer even with threads to spare.
    EXPECT_TRUE(plv::layouts_keep_rules({}, {}, o, 4).empty());
}

}  // namespace
