// What the drawing does not show is not read: paper space (the layout's
// sheet), hidden layers, array copies stacked on one place, and outlines
// whose placed points are not finite; and what is left out is said.

#include "dxf/dxf_reader.hpp"
#include "dxf/layers.hpp"
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using plv::test::circle;
using plv::test::closed_lwpolyline;
using plv::test::drawing;
using plv::test::Groups;
using plv::test::insert;
using plv::test::line;
using plv::test::operator+;

namespace {

Groups block(const std::string& name, const Groups& content) { return plv::test::block(name, 0, 0, content); }

// The entity with its layer (code 8) or its space (code 67) set right after
// its type, in place of any it had.
Groups marked(const Groups& entity, int code, const std::string& value) {
    Groups g{entity.front(), {code, value}};
    for (auto it = entity.begin() + 1; it != entity.end(); ++it) {
        if (it->first != code) g.push_back(*it);
    }
    return g;
}
Groups on(const std::string& layer, const Groups& entity) { return marked(entity, 8, layer); }
Groups paper(const Groups& entity) { return marked(entity, 67, "1"); }

// A LAYER record: flags (bit 1 frozen) and colour (negative: switched off).
Groups layer(const std::string& name, int flags, int colour) {
    return {{0, "LAYER"}, {2, name}, {70, std::to_string(flags)}, {62, std::to_string(colour)}, {6, "CONTINUOUS"}};
}

// FROZEN is frozen, OFF switched off, Lower frozen (its entities name it in
// another case), ON shown.
const Groups kLayers = layer("FROZEN", 1, 7) + layer("OFF", 0, -3) + layer("Lower", 65, 2) + layer("ON", 0, 7);

const Groups kSquare = closed_lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
const Groups kBox = block("BOX", kSquare);

}  // namespace

// Each case: what the drawing yields (outlines), what is left out on hidden
// layers, and what is passed over. Paper space is neither.
TEST(DxfShownGeometry, PaperSpaceHiddenLayersStackedCopiesAndNonFinitePlaces) {
    const Groups spline{{0, "SPLINE"}, {71, "1"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"}};
    const Groups arc{{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "4"}, {50, "0"}, {51, "90"}};
    const Groups every_type = block("ALL", line(0, 0, 1, 1) + circle(0, 0, 2) + arc + spline + kSquare);
    const Groups huge_arc{{0, "ARC"}, {10, "1e308"}, {20, "0"}, {40, "1e308"}, {50, "0"}, {51, "90"}};
    const struct {
        const char* name;
        Groups blocks;
        Groups drawn;
        std::size_t outlines;
        std::size_t hidden;
        plv::DxfPassedOver passed_over;
    } cases[] = {
        // Paper space.
        {"a line in paper space", {}, paper(line(0, 0, 1, 1)), 0, 0, {}},
        {"group 67 = 0 is model space", {}, marked(line(0, 0, 1, 1), 67, "0"), 1, 0, {}},
        {"an open polyline in paper space is not counted", {}, paper(closed_lwpolyline({{0, 0}, {1, 1}}, 0)), 0, 0,
         {}},
        {"an INSERT in paper space", kBox, paper(insert("BOX", 0, 0)), 0, 0, {}},
        {"an INSERT of a missing block in paper space", {}, paper(insert("NONE", 0, 0)), 0, 0, {}},
        {"paper space entity inside a block", block("B", paper(kSquare) + circle(50, 50, 5)), insert("B", 0, 0), 1,
         0, {}},
        {"a layout's block placed", block("*Paper_Space0", kSquare + line(0, 0, 1, 1)), insert("*PAPER_SPACE0", 0, 0),
         0, 0, {}},
        {"the active layout's block placed", block("*Paper_Space", kSquare), insert("*Paper_Space", 0, 0), 0, 0, {}},
        // Array copies on one place.
        {"3 columns spaced 0", kBox, insert("BOX", 0, 0, {{70, "3"}, {44, "0"}}), 1, 0, {}},
        {"3 columns, no spacing given", kBox, insert("BOX", 0, 0, {{70, "3"}}), 1, 0, {}},
        {"3 columns spaced 20, 2 rows spaced 0", kBox,
         insert("BOX", 0, 0, {{70, "3"}, {44, "20"}, {71, "2"}, {45, "0"}}), 3, 0, {}},
        {"2 rows spaced 0, 2 columns spaced 0", kBox,
         insert("BOX", 0, 0, {{70, "2"}, {44, "0"}, {71, "2"}, {45, "0"}}), 1, 0, {}},
        {"2 columns spaced -15", kBox, insert("BOX", 0, 0, {{70, "2"}, {44, "-15"}}), 2, 0, {}},
        // Hidden layers.
        {"a line on a frozen layer", {}, on("FROZEN", line(0, 0, 1, 1)), 0, 1, {}},
        {"a circle on a switched-off layer", {}, on("OFF", circle(0, 0, 1)), 0, 1, {}},
        {"a layer named in another case", {}, on("lower", kSquare), 0, 1, {}},
        {"a shown layer", {}, on("ON", kSquare), 1, 0, {}},
        {"a layer the table does not list", {}, on("OTHER", kSquare), 1, 0, {}},
        {"text on a hidden layer is not counted", {}, on("OFF", Groups{{0, "TEXT"}, {1, "x"}}), 0, 0, {}},
        {"an open polyline on a hidden layer", {}, on("OFF", closed_lwpolyline({{0, 0}, {1, 1}}, 0)), 0, 1, {}},
        {"an INSERT on a hidden layer", kBox, on("OFF", insert("BOX", 0, 0)), 0, 1, {}},
        {"an INSERT of a missing block on a hidden layer", {}, on("FROZEN", insert("NONE", 0, 0)), 0, 1, {}},
        {"a block's entity on a hidden layer, each copy", block("B", on("FROZEN", line(0, 0, 1, 1)) + kSquare),
         on("ON", insert("B", 0, 0, {{70, "3"}, {44, "20"}})), 3, 3, {}},
        {"a block's entity on 0 takes the INSERT's layer", block("B", on("0", kSquare)), on("OFF", insert("B", 0, 0)),
         0, 1, {}},
        {"down nested INSERTs on 0", kBox + block("OUTER", on("0", insert("BOX", 0, 0))),
         on("ON", insert("OUTER", 0, 0)), 1, 0, {}},
        {"a nested INSERT on a hidden layer", kBox + block("OUTER", on("FROZEN", insert("BOX", 0, 0)) + kSquare),
         insert("OUTER", 0, 0, {{70, "2"}, {44, "20"}}), 2, 2, {}},
        // Placed points that are not finite.
        {"a copy turned 1e308 degrees", every_type, insert("ALL", 0, 0, {{50, "1e308"}}) + kSquare, 1, 0,
         {{"ARC", 1}, {"CIRCLE", 1}, {"LINE", 1}, {"LWPOLYLINE", 1}, {"SPLINE", 1}}},
        {"a copy scaled past the doubles", kBox + block("BIG", insert("BOX", 0, 0, {{41, "1e300"}, {42, "1e300"}})),
         insert("BIG", 0, 0, {{41, "1e300"}, {42, "1e300"}}), 0, 0, {{"LWPOLYLINE", 1}}},
        {"an arc whose points overflow", {}, huge_arc + line(0, 0, 1, 1), 1, 0, {{"ARC", 1}}},
    };
    for (const auto& c : cases) {
        const auto g = plv::read_dxf_text(drawing(c.blocks, c.drawn, kLayers), plv::DxfImportSettings{});
        EXPECT_EQ(g.open_chains.size() + g.contours.size(), c.outlines) << c.name;
        EXPECT_EQ(g.on_hidden_layers, c.hidden) << c.name;
        EXPECT_EQ(g.passed_over, c.passed_over) << c.name;
    }
}

// Layer 0 frozen hides what the drawing puts on it, and what a block puts
// on it where the block is placed on layer 0, but not where the block is
// placed on a shown layer. Without hidden layers everything reads as it did.
TEST(DxfShownGeometry, LayerZeroAndDrawingsThatHideNothing) {
    const Groups zero_frozen = layer("0", 1, 7) + layer("ON", 0, 7);
    const Groups drawn = kSquare + on("ON", insert("BOX", 20, 0)) + insert("BOX", 40, 0);
    const auto g = plv::read_dxf_text(drawing(kBox, drawn, zero_frozen), plv::DxfImportSettings{});
    EXPECT_EQ(g.contours.size(), 1u);
    EXPECT_EQ(g.on_hidden_layers, 2u);

    const Groups shown = layer("0", 0, 7) + layer("ON", 0, 7);
    for (const Groups& layers : {shown, Groups{}}) {
        const auto all = plv::read_dxf_text(drawing(kBox, drawn, layers), plv::DxfImportSettings{});
        EXPECT_EQ(all.contours.size(), 3u);
        EXPECT_EQ(all.on_hidden_layers, 0u);
    }
}

// The fixtures: what each leaves out on hidden layers and passes over (their
// parts are checked with all the others in expected_parts.tsv).
TEST(DxfShownGeometry, FixturesSayWhatTheyLeaveOut) {
    const struct {
        const char* file;
        std::size_t hidden;
        plv::DxfPassedOver passed_over;
    } cases[] = {
        {"paper_space_frame.dxf", 0, {}},
        {"paper_space_only.dxf", 0, {}},
        {"minsert_zero_spacing.dxf", 0, {}},
        // Two frozen squares, four LINEs and an INSERT switched off, and the
        // frozen square of the INSERT that is shown.
        {"hidden_layers.dxf", 11, {}},
        {"lwpolyline_open_and_arealess.dxf", 0, {{"LWPOLYLINE abierta", 4}, {"LWPOLYLINE cerrada sin area", 4}}},
        {"insert_rotation_overflow.dxf", 0, {{"CIRCLE", 1}, {"LWPOLYLINE", 1}}},
    };
    for (const auto& c : cases) {
        const auto g = plv::read_dxf_file(plv::test::data_dir() / c.file, plv::DxfImportSettings{});
        EXPECT_EQ(g.on_hidden_layers, c.hidden) << c.file;
        EXPECT_EQ(g.passed_over, c.passed_over) << c.file;
    }
}

// The look-up of hidden layers writes nothing: any number of threads may ask
// at once, and every answer ignores letter case.
TEST(DxfHiddenLayers, AnswerTheSameFromSeveralThreadsAtOnce) {
    plv::HiddenLayers layers;
    layers.hide("Frozen");
    layers.hide("a layer switched off with a name longer than any buffer kept for short strings");
    const struct {
        std::string name;
        bool hidden;
    } asks[] = {
        {"FROZEN", true},
        {"frozen", true},
        {"A LAYER SWITCHED OFF WITH A NAME LONGER THAN ANY BUFFER KEPT FOR SHORT STRINGS", true},
        {"Shown", false},
        {"a layer shown with a name longer than any buffer kept for short strings, and longer still", false},
        {"FROZEN ", false},
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20000; ++k) {
                const auto& ask = asks[(k + t) % std::size(asks)];
                if (layers.hides(ask.name) != ask.hidden) ++wrong;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
