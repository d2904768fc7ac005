#include "dxf/blocks.hpp"
#include "dxf/dxf_reader.hpp"
#include "dxf/part_builder.hpp"
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using plv::test::block;
using plv::test::circle;
using plv::test::closed_lwpolyline;
using plv::test::drawing;
using plv::test::dxf_text;
using plv::test::Groups;
using plv::test::insert;
using plv::test::line;
using plv::test::operator+;

namespace {

plv::DxfFileGeometry read(const std::string& text, std::size_t max_points = plv::kMaxDxfPoints) {
    return plv::read_dxf_text(text, plv::DxfImportSettings{}, max_points);
}

geom::BoundingBox box_of(const plv::DxfFileGeometry& g) {
    geom::BoundingBox box;
    for (const auto& c : g.open_chains) box = geom::box_union(box, geom::ring_bounds(c));
    for (const auto& c : g.contours) box = geom::box_union(box, geom::ring_bounds(c.ring));
    return box;
}

std::size_t passed_over(const plv::DxfFileGeometry& g, const std::string& type) {
    const auto it = g.passed_over.find(type);
    return it == g.passed_over.end() ? 0 : it->second;
}

// A 10 x 4 rectangle standing right of and above the block's base point
// (5, 1), so that any mirror, turn or scale shows in its box.
const Groups kTab = block("TAB", 5, 1, closed_lwpolyline({{5, 1}, {15, 1}, {15, 5}, {5, 5}}));

}  // namespace

// Each INSERT places its block's entities: the base point on the insertion
// point, scaled (a negative factor mirrors), turned, copied in columns and
// rows; nested INSERTs compose. What is read is compared by its box and its
// count of outlines.
TEST(DxfBlocks, InsertsPlaceTheirBlocks) {
    const struct {
        const char* name;
        Groups blocks;
        Groups drawn;
        std::size_t outlines;
        geom::BoundingBox box;
    } cases[] = {
        {"placed once", kTab, insert("TAB", 100, 50), 1, {100, 50, 110, 54}},
        {"name in another case", kTab, insert("tab", 100, 50), 1, {100, 50, 110, 54}},
        {"mirrored in x", kTab, insert("TAB", 100, 50, {{41, "-1"}}), 1, {90, 50, 100, 54}},
        {"mirrored in y", kTab, insert("TAB", 100, 50, {{42, "-1"}}), 1, {100, 46, 110, 50}},
        {"scaled", kTab, insert("TAB", 100, 50, {{41, "2"}, {42, "0.5"}}), 1, {100, 50, 120, 52}},
        {"turned a quarter", kTab, insert("TAB", 100, 50, {{50, "90"}}), 1, {96, 50, 100, 60}},
        {"turned and mirrored", kTab, insert("TAB", 100, 50, {{41, "-1"}, {50, "90"}}), 1, {96, 40, 100, 50}},
        {"columns and rows", kTab,
         insert("TAB", 100, 50, {{70, "3"}, {71, "2"}, {44, "20"}, {45, "10"}, {41, "0.5"}}), 6,
         {100, 50, 145, 64}},
        {"columns turned", kTab, insert("TAB", 0, 0, {{70, "2"}, {44, "20"}, {50, "90"}}), 2, {-4, 0, 0, 30}},
        {"written with the extrusion 0, 0, -1", kTab, insert("TAB", 100, 50, {{230, "-1"}}), 1,
         {-110, 50, -100, 54}},
        {"nested", kTab + block("PAIR", 0, 0, insert("TAB", 5, 1) + insert("TAB", 5, 11, {{42, "-1"}})),
         insert("PAIR", 100, 50, {{50, "180"}}), 2, {85, 39, 95, 49}},
        {"defined after it is placed", Groups{}, insert("TAB", 100, 50) + kTab, 1, {100, 50, 110, 54}},
        {"a line and a circle in the block", block("B", 0, 0, line(0, 0, 10, 0) + circle(0, 0, 2)),
         insert("B", 10, 10, {{41, "3"}, {42, "3"}}), 2, {4, 4, 40, 16}},
    };
    for (const auto& c : cases) {
        const auto g = read(drawing(c.blocks, c.drawn));
        EXPECT_EQ(g.open_chains.size() + g.contours.size(), c.outlines) << c.name;
        const geom::BoundingBox box = box_of(g);
        EXPECT_NEAR(box.min_x, c.box.min_x, 1e-9) << c.name;
        EXPECT_NEAR(box.min_y, c.box.min_y, 1e-9) << c.name;
        EXPECT_NEAR(box.max_x, c.box.max_x, 1e-9) << c.name;
        EXPECT_NEAR(box.max_y, c.box.max_y, 1e-9) << c.name;
        EXPECT_TRUE(g.passed_over.empty()) << c.name;
    }
}

// What places nothing: a block no INSERT names, an INSERT of a missing or
// external block, of zero scale or tilted out of the plane.
TEST(DxfBlocks, WhatPlacesNothing) {
    Groups external = block("X", 0, 0, {});
    external[3].second = "4";
    const struct {
        const char* name;
        Groups blocks;
        Groups drawn;
        std::size_t inserts_passed_over;
    } cases[] = {
        {"unused block", kTab + block("TITLE", 0, 0, line(0, 0, 100, 0)), line(0, 0, 1, 1), 0},
        {"missing block", kTab, line(0, 0, 1, 1) + insert("NONE", 0, 0), 1},
        {"external block", external, line(0, 0, 1, 1) + insert("X", 0, 0), 1},
        {"zero scale", kTab, line(0, 0, 1, 1) + insert("TAB", 0, 0, {{42, "0"}}), 1},
        {"tilted", kTab, line(0, 0, 1, 1) + insert("TAB", 0, 0, {{210, "1"}, {230, "0"}}), 1},
        {"bad number", kTab, line(0, 0, 1, 1) + insert("TAB", 0, 0, {{50, "ninety"}}), 1},
    };
    for (const auto& c : cases) {
        const auto g = read(drawing(c.blocks, c.drawn));
        EXPECT_EQ(g.open_chains.size(), 1u) << c.name;  // the drawing's own line
        EXPECT_TRUE(g.contours.empty()) << c.name;
        EXPECT_EQ(passed_over(g, "INSERT"), c.inserts_passed_over) << c.name;
    }
}

// The entities of the model space block are the drawing's, as are those of
// a file without sections.
TEST(DxfBlocks, ModelSpaceBlockAndFilesWithoutSections) {
    const std::string model = dxf_text(block("*Model_Space", 0, 0, line(0, 0, 1, 1) + insert("TAB", 0, 0)) + kTab);
    EXPECT_EQ(read(model).open_chains.size(), 1u);
    EXPECT_EQ(read(model).contours.size(), 1u);
    const std::string bare = dxf_text(kTab + line(0, 0, 1, 1) + insert("TAB", 0, 0, {{41, "-1"}}));
    const auto g = read(bare);
    EXPECT_EQ(g.open_chains.size(), 1u);
    ASSERT_EQ(g.contours.size(), 1u);
    EXPECT_EQ(geom::ring_bounds(g.contours[0].ring).min_x, -10.0);
}

// A uniform scale scales radii, and the flattening follows the drawn size;
// a non-uniform one makes a circle an ellipse, never a circle.
TEST(DxfBlocks, ScaledCirclesAndArcs) {
    const Groups round = block("R", 0, 0, circle(0, 0, 10));
    const auto direct = read(drawing({}, circle(0, 0, 30)));
    const auto scaled = read(drawing(round, insert("R", 0, 0, {{41, "3"}, {42, "3"}})));
    ASSERT_EQ(scaled.contours.size(), 1u);
    EXPECT_EQ(scaled.contours[0].ring.size(), direct.contours[0].ring.size());
    EXPECT_NEAR(scaled.contours[0].area, direct.contours[0].area, 1e-9 * direct.contours[0].area);

    const auto ellipse = read(drawing(round, insert("R", 0, 0, {{41, "4"}, {42, "1"}})));
    ASSERT_EQ(ellipse.contours.size(), 1u);
    const geom::BoundingBox box = geom::ring_bounds(ellipse.contours[0].ring);
    EXPECT_NEAR(box.width(), 80.0, 1e-9);
    EXPECT_NEAR(box.height(), 20.0, 0.05);
    EXPECT_NEAR(ellipse.contours[0].area, 3.141592653589793 * 40 * 10, 0.005 * 3.141592653589793 * 400);
    for (const geom::Point& p : ellipse.contours[0].ring) {
        EXPECT_NEAR(p.x * p.x / 1600 + p.y * p.y / 100, 1.0, 1e-9);
    }
    Groups quarter{{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}};
    const auto arc = read(drawing(block("A", 0, 0, quarter), insert("A", 0, 0, {{41, "1"}, {42, "2"}})));
    ASSERT_EQ(arc.open_chains.size(), 1u);
    EXPECT_NEAR(arc.open_chains[0].back().y, 20.0, 1e-9);
    EXPECT_NEAR(arc.open_chains[0].front().x, 10.0, 1e-9);
}

// A placed block that inserts itself, directly or through others, is
// refused, naming the file; one that is never placed is not. Nesting deeper
// than the limit is passed over.
TEST(DxfBlocks, SelfInsertingBlocksAreRefusedAndDepthIsBounded) {
    const Groups direct = block("A", 0, 0, line(0, 0, 1, 0) + insert("A", 1, 0));
    const Groups indirect = block("A", 0, 0, insert("B", 0, 0)) + block("B", 0, 0, insert("C", 0, 0)) +
                            block("C", 0, 0, line(0, 0, 1, 0) + insert("a", 0, 0));
    EXPECT_THROW(read(drawing(direct, insert("A", 0, 0))), plv::DxfSelfInsertingBlock);
    EXPECT_THROW(read(drawing(indirect, insert("B", 0, 0))), plv::DxfSelfInsertingBlock);
    EXPECT_EQ(read(drawing(indirect, line(0, 0, 1, 1))).open_chains.size(), 1u);

    plv::test::TempDir dir;
    const auto file = dir.write("loop.dxf", drawing(indirect, insert("A", 0, 0)));
    try {
        plv::read_dxf_file(file, plv::DxfImportSettings{});
        ADD_FAILURE() << "not refused";
    } catch (const plv::DxfSelfInsertingBlock& e) {
        EXPECT_EQ(std::string(e.what()), "DXF block inserts itself (A): " + plv::path_to_utf8(file));
    }

    // A chain of blocks each inserting the next, one line in the last.
    Groups chain;
    const int levels = plv::kMaxInsertDepth + 3;
    const auto level = [](int i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'L');
        return name;
    };
    for (int i = 0; i < levels; ++i) {
        chain = chain + block(level(i), 0, 0, i + 1 < levels ? insert(level(i + 1), 1, 0) : line(0, 0, 1, 1));
    }
    const auto deep = read(drawing(chain, insert("L3", 0, 0)));
    EXPECT_EQ(deep.open_chains.size(), 1u);
    EXPECT_EQ(deep.open_chains[0][0].x, static_cast<double>(levels - 4));
    const auto too_deep = read(drawing(chain, insert("L0", 0, 0)));
    EXPECT_TRUE(too_deep.open_chains.empty());
    EXPECT_EQ(passed_over(too_deep, "INSERT"), 1u);
}

// Every placed copy and entity counts against the point limit, even when it
// yields nothing, so a block multiplied millions of times is refused.
TEST(DxfBlocks, MultipliedBlocksCountAgainstThePointLimit) {
    const Groups one_line = block("B", 0, 0, line(0, 0, 1, 0));
    const Groups text_only = block("T", 0, 0, Groups{{0, "TEXT"}, {10, "0"}, {20, "0"}, {1, "x"}});
    // A million copies against a limit of 100 000 points.
    const Groups grid{{70, "1000"}, {71, "1000"}, {44, "2"}, {45, "2"}};
    EXPECT_THROW(read(drawing(one_line, insert("B", 0, 0, grid)), 100000), plv::DxfTooLarge);
    EXPECT_THROW(read(drawing(text_only, insert("T", 0, 0, grid)), 100000), plv::DxfTooLarge);
    EXPECT_THROW(read(drawing(block("E", 0, 0, {}), insert("E", 0, 0, grid)), 100000), plv::DxfTooLarge);
    // Ten copies of a line: 10 copies + 10 lines of 2 points, plus the kept pairs.
    const std::string ten = drawing(one_line, insert("B", 0, 0, {{70, "10"}, {44, "2"}}));
    EXPECT_EQ(read(ten, 200).open_chains.size(), 10u);
    EXPECT_THROW(read(ten, 35), plv::DxfTooLarge);
}

// Arrays of a scaled, turned (and mirrored) block holding a nested INSERT
// land where ezdxf's own expansion puts them.
TEST(DxfBlocks, ArraysAndNestingLandWhereEzdxfPutsThem) {
    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(plv::test::read_table_rows("block_arrays.tsv", rows));
    ASSERT_FALSE(rows.empty());
    plv::DxfImportSettings fine;
    fine.curve_tolerance = 0.01;
    for (const std::string& row : rows) {
        std::istringstream f(row);
        std::string name;
        std::size_t outlines = 0;
        geom::BoundingBox want;
        f >> name >> outlines >> want.min_x >> want.min_y >> want.max_x >> want.max_y;
        const auto g = plv::read_dxf_file(plv::test::data_dir() / name, fine);
        EXPECT_EQ(g.open_chains.size() + g.contours.size(), outlines) << name;
        const geom::BoundingBox got = box_of(g);
        EXPECT_NEAR(got.min_x, want.min_x, 2e-3) << name;
        EXPECT_NEAR(got.min_y, want.min_y, 2e-3) << name;
        EXPECT_NEAR(got.max_x, want.max_x, 2e-3) << name;
        EXPECT_NEAR(got.max_y, want.max_y, 2e-3) << name;
    }
}
