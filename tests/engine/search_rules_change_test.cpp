// Spacing and rotations given anew between iterations, as a pause in the
// desktop program gives them: a best layout found before counts only while
// it keeps them.

#include "engine/iterative_search.hpp"
#include "engine/layout_rules.hpp"
#include "engine/positions.hpp"
#include "search_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <string>
#include <vector>

namespace {

using namespace search_test;

plv::Placement placed(const plv::Part& part, double x, double y, double angle = 0.0, int sheet = 0) {
    plv::Placement p;
    p.part_name = part.name;
    p.source = part.source;
    p.shape = geom::translate_polygon(part.shape, x, y);
    p.sheet_index = sheet;
    p.x = x;
    p.y = y;
    p.angle = angle;
    return p;
}

TEST(LayoutKeepsRules, SpacingByTheFreeTestAndAnglesByThePart) {
    const plv::Part square = rect_part("square", 100, 100, 2);
    const plv::Part fixed = rect_part("fixed", 100, 100, 1, false);
    const std::vector<plv::Part> parts{square, fixed};
    const struct {
        const char* what;
        std::vector<plv::Placement> placements;
        double spacing;
        std::vector<double> rotations;
        bool keeps;
    } cases[] = {
        {"10 apart, spacing 5", {placed(square, 0, 0), placed(square, 110, 0)}, 5, {0, 90}, true},
        {"10 apart, spacing 10", {placed(square, 0, 0), placed(square, 110, 0)}, 10, {0, 90}, true},
        {"10 apart, spacing 20", {placed(square, 0, 0), placed(square, 110, 0)}, 20, {0, 90}, false},
        {"touching, spacing 0", {placed(square, 0, 0), placed(square, 100, 0)}, 0, {0, 90}, true},
        {"overlapping, spacing 0", {placed(square, 0, 0), placed(square, 50, 50)}, 0, {0, 90}, false},
        {"close but on two sheets", {placed(square, 0, 0), placed(square, 100, 0, 0, 1)}, 20, {0}, true},
        {"turned, turning no longer allowed", {placed(square, 0, 0, 90)}, 0, {0, 180}, false},
        {"turned as allowed", {placed(square, 0, 0, 270)}, 0, {0, 90, 180, 270}, true},
        {"a part that never turns at 0", {placed(fixed, 0, 0)}, 0, {90}, true},
        {"a part that never turns, turned", {placed(fixed, 0, 0, 90)}, 0, {0, 90}, false},
    };
    for (const auto& c : cases) {
        plv::NestingResult layout;
        layout.sheet = {1000, 1000};
        layout.placements = c.placements;
        plv::IterativeNestingOptions o;
        o.spacing = c.spacing;
        o.rotations = c.rotations;
        EXPECT_EQ(plv::layout_keeps_rules(layout, parts, o), c.keeps) << c.what;
    }
}

// A search whose callback applies the next change of `changes` after each
// iteration (the i-th change after iteration i + 1), as a pause would, and
// answers `answer`, with what each callback saw as the iteration's best and
// the best so far.
struct Changed {
    plv::IterativeNestingResult result;
    std::vector<plv::NestingResult> best_seen;
    std::vector<plv::NestingResult> iteration_best_seen;
};
struct Change {
    double spacing;
    std::vector<double> rotations;
};
Changed search_on(const plv::Sheet& sheet, const std::vector<plv::Part>& parts, plv::IterativeNestingOptions o,
                  const std::vector<Change>& changes, bool answer) {
    Changed out;
    const plv::ProgressCallback progress = [&](const plv::IterationStats& stats,
                                               const plv::NestingResult& iteration_best,
                                               const plv::NestingResult& best) {
        out.best_seen.push_back(best);
        out.iteration_best_seen.push_back(iteration_best);
        const auto i = static_cast<std::size_t>(stats.iteration - 1);
        if (i < changes.size()) {
            o.spacing = changes[i].spacing;
            o.rotations = changes[i].rotations;
        }
        return answer;
    };
    out.result = plv::nest_parts_iterative(sheet, parts, o, progress);
    return out;
}

// A search on a 1000 x 1000 sheet that is given new rules after `at`
// iterations (the same rules before, which changes nothing).
Changed search_with_change(const std::vector<plv::Part>& parts, const plv::IterativeNestingOptions& o, int at,
                           double spacing, std::vector<double> rotations) {
    std::vector<Change> changes(static_cast<std::size_t>(at - 1), Change{o.spacing, o.rotations});
    changes.push_back(Change{spacing, std::move(rotations)});
    return search_on({1000, 1000}, parts, o, changes, true);
}

plv::IterativeNestingOptions search(int iterations) {
    plv::IterativeNestingOptions o;
    o.iterations = iterations;
    o.population = 3;
    o.threads = 2;
    o.spacing = 0;
    return o;
}

TEST(SearchRulesChange, WiderSpacingRestartsTheBest) {
    const std::vector<plv::Part> parts{rect_part("plate", 120, 80, 12), rect_part("tab", 60, 40, 6)};
    for (const int at : {2, 6}) {  // in the middle, and at the last iteration
        SCOPED_TRACE(at);
        const Changed c = search_with_change(parts, search(6), at, 20, {0, 90, 180, 270});
        // The layouts before the change touch: they break the new spacing.
        ASSERT_FALSE(plv::find_spacing_violations(c.best_seen[static_cast<std::size_t>(at - 1)], 20).empty());
        EXPECT_TRUE(plv::find_spacing_violations(c.result.result, 20).empty());
        EXPECT_TRUE(c.result.result.unplaced.empty());
        // The best is found again after the change, also past the last
        // iteration when the change came there.
        EXPECT_EQ(c.result.history.size(), at == 6 ? 7u : 6u);
        EXPECT_GT(c.result.history[static_cast<std::size_t>(at)].best_score, c.result.history[static_cast<std::size_t>(at - 1)].best_score);
    }
}

TEST(SearchRulesChange, FewerRotationsRestartTheBest) {
    // Squares turn only where the search fixed their angle (any angle ranks
    // alike and the first wins), so copies turned before the change carry
    // fixed angles in the best order that the later candidates start from.
    const std::vector<plv::Part> parts{rect_part("square", 100, 100, 16), rect_part("bar", 300, 70, 6)};
    plv::IterativeNestingOptions o = search(10);
    o.mutation_percent = 60;
    const Changed c = search_with_change(parts, o, 5, 0, {0});
    bool turned = false;
    for (const plv::Placement& p : c.best_seen[4].placements) turned |= p.part_name == "square" && p.angle != 0;
    ASSERT_TRUE(turned) << "the job should turn some squares before the change";
    // Every layout after the change obeys it.
    for (std::size_t i = 5; i < c.best_seen.size(); ++i)
        for (const plv::Placement& p : c.best_seen[i].placements)
            EXPECT_EQ(p.angle, 0) << p.part_name << ", iteration " << i + 1;
    EXPECT_TRUE(c.result.result.unplaced.empty());
}

TEST(SearchRulesChange, ABestThatKeepsTheNewRulesStays) {
    // Placed at spacing 20, the best keeps a spacing of 10.
    const std::vector<plv::Part> parts{rect_part("plate", 120, 80, 12), rect_part("tab", 60, 40, 6)};
    plv::IterativeNestingOptions o = search(6);
    o.spacing = 20;
    const Changed c = search_with_change(parts, o, 3, 10, o.rotations);
    for (std::size_t i = 3; i < c.result.history.size(); ++i)
        EXPECT_LE(c.result.history[i].best_score, c.result.history[i - 1].best_score) << i;
    EXPECT_EQ(c.result.history.size(), 6u);
}

}  // namespace

namespace {

// Where every copy of a layout lies: part, copy, sheet, position and angle.
using Place = std::tuple<std::string, int, int, double, double, double>;
std::vector<Place> places(const plv::NestingResult& layout) {
    std::vector<Place> out;
    for (const plv::Placement& p : layout.placements)
        out.emplace_back(p.part_name, p.copy_number, p.sheet_index, p.x, p.y, p.angle);
    return out;
}

// The same on a 3000 x 1500 sheet.
Changed search_with_changes(const std::vector<plv::Part>& parts, const plv::IterativeNestingOptions& o,
                            const std::vector<Change>& changes, bool answer = true) {
    return search_on({3000, 1500}, parts, o, changes, answer);
}

plv::IterativeNestingOptions array_job(double spacing) {
    plv::IterativeNestingOptions o;
    o.spacing = spacing;
    o.iterations = 3;
    o.population = 2;
    o.threads = 2;
    return o;
}

const std::vector<plv::Part> kOnePart{rect_part("slab", 100, 50, 2000)};
const std::vector<plv::Part> kArraysAndOthers{rect_part("slab", 100, 50, 300), rect_part("plate", 200, 120, 3)};

// Made once, the layout would keep 5 mm while the run goes on at 40.
TEST(SearchRulesChange, ArrayLayoutsAreMadeAgainUnderNewRules) {
    for (const auto* parts : {&kOnePart, &kArraysAndOthers}) {
        SCOPED_TRACE(parts->size());
        const Changed c = search_with_changes(*parts, array_job(5), {{40, {0, 90, 180, 270}}});
        ASSERT_FALSE(plv::find_spacing_violations(c.best_seen[0], 40).empty()) << "laid at 5 mm";
        ASSERT_EQ(c.result.history.size(), 2u);
        EXPECT_EQ(c.result.history[1].iteration, 2);
        EXPECT_EQ(c.result.history[1].best_score, c.result.result.occupied_area());
        ASSERT_EQ(c.best_seen.size(), 2u);
        EXPECT_EQ(places(c.best_seen[1]), places(c.result.result));
        EXPECT_TRUE(plv::find_spacing_violations(c.result.result, 40).empty());
        EXPECT_TRUE(plv::layout_keeps_rules(c.result.result, *parts, array_job(40)));
        EXPECT_TRUE(c.result.result.unplaced.empty());
        // The layout a run started at 40 makes.
        EXPECT_EQ(places(c.result.result), places(plv::nest_parts_iterative({3000, 1500}, *parts, array_job(40)).result));
    }
}

TEST(SearchRulesChange, ArrayLayoutsFollowEveryChange) {
    for (const auto* parts : {&kOnePart, &kArraysAndOthers}) {
        SCOPED_TRACE(parts->size());
        const std::vector<Change> changes{{40, {0, 90, 180, 270}}, {10, {0, 90, 180, 270}}, {10, {90}}};
        const Changed c = search_with_changes(*parts, array_job(5), changes);
        ASSERT_EQ(c.result.history.size(), 4u);
        ASSERT_EQ(c.best_seen.size(), 4u);
        for (std::size_t i = 1; i < 4; ++i) {
            plv::IterativeNestingOptions o = array_job(changes[i - 1].spacing);
            o.rotations = changes[i - 1].rotations;
            EXPECT_EQ(places(c.best_seen[i]), places(plv::nest_parts_iterative({3000, 1500}, *parts, o).result)) << i;
            EXPECT_TRUE(plv::layout_keeps_rules(c.best_seen[i], *parts, o)) << i;
        }
        for (const plv::Placement& p : c.result.result.placements) EXPECT_EQ(p.angle, 90.0);
        EXPECT_GT(c.result.history[1].best_score, c.result.history[0].best_score);
        EXPECT_EQ(c.result.history[1].improvement, 0.0);
        EXPECT_LT(c.result.history[2].best_score, c.result.history[1].best_score);  // 10 mm packs tighter than 40
    }
}

// Without a change the callback's answer is ignored, as it always was; a
// change with a stop ends there.
TEST(SearchRulesChange, ArrayLayoutsWithoutAChangeOrWithAStopAreMadeOnce) {
    const plv::NestingResult once = plv::nest_parts_iterative({3000, 1500}, kArraysAndOthers, array_job(5)).result;
    for (const bool answer : {true, false}) {
        const Changed c = search_with_changes(kArraysAndOthers, array_job(5), {}, answer);
        EXPECT_EQ(c.result.history.size(), 1u);
        EXPECT_EQ(places(c.result.result), places(once));
    }
    const Changed stopped = search_with_changes(kArraysAndOthers, array_job(5), {{40, {0}}}, false);
    EXPECT_EQ(stopped.result.history.size(), 1u);
    EXPECT_EQ(places(stopped.result.result), places(once));
}

// A 1600 mm part fits the 1500 mm high sheet only lying: turned upright
// there is no array, and the search takes the job on (placing nothing).
TEST(SearchRulesChange, NewRulesThatLeaveNoArrayHandTheJobToTheSearch) {
    const std::vector<plv::Part> parts{rect_part("rail", 1600, 50, 200)};
    plv::IterativeNestingOptions o = array_job(5);
    o.rotations = {0};
    o.iterations = 2;
    const Changed c = search_with_changes(parts, o, {{5, {90}}});
    ASSERT_EQ(c.result.history.size(), 2u);
    EXPECT_TRUE(c.result.history[0].candidates.empty());
    EXPECT_EQ(c.result.history[1].iteration, 2);
    EXPECT_EQ(c.result.history[1].candidates.size(), 1u);  // a search iteration of 2 candidates
    EXPECT_TRUE(c.result.result.placements.empty());
    EXPECT_EQ(c.result.result.unplaced.size(), 200u);
}

// A callback that judged the best under its new rules hands its verdict
// over, and the engine takes it instead of judging the layout again.
TEST(SearchRulesChange, TheCallbacksVerdictOnTheBestStands) {
    const std::vector<plv::Part> parts{rect_part("plate", 120, 80, 12), rect_part("tab", 60, 40, 6)};
    for (const auto verdict : {plv::ProgressAnswer::Best::keeps_rules, plv::ProgressAnswer::Best::breaks_rules}) {
        plv::IterativeNestingOptions o = search(6);
        std::vector<plv::NestingResult> best_seen;
        const plv::ProgressCallback progress = [&](const plv::IterationStats& stats, const plv::NestingResult&,
                                                   const plv::NestingResult& best) -> plv::ProgressAnswer {
            best_seen.push_back(best);
            if (stats.iteration != 2) return true;
            o.spacing = 20;  // the touching best breaks it
            return plv::ProgressAnswer(true, verdict);
        };
        const plv::IterativeNestingResult r = plv::nest_parts_iterative({1000, 1000}, parts, o, progress);
        ASSERT_FALSE(plv::find_spacing_violations(best_seen[1], 20).empty());
        if (verdict == plv::ProgressAnswer::Best::keeps_rules) {
            // Kept: no layout at 20 mm beats the touching one.
            EXPECT_EQ(places(r.result), places(best_seen[1]));
        } else {
            EXPECT_TRUE(plv::find_spacing_violations(r.result, 20).empty());
        }
    }
}

}  // namespace

namespace {

// 200 copies that fit the sheet only lying (an array at 90 degrees), among
// parts placed one by one: with rotation taken away there is no array, and
// the search takes the job on.
std::vector<plv::Part> upright_among(std::vector<plv::Part> parts) {
    parts.insert(parts.begin(), rect_part("upright", 1000, 1600, 200));
    return parts;
}
const std::vector<plv::Part> kUprightAmongOthers = upright_among(mixed_job(8));

plv::IterativeNestingOptions takeover_job(int iterations) {
    plv::IterativeNestingOptions o = array_job(5);
    o.iterations = iterations;
    o.population = 3;
    o.shuffle_percent = 30;
    return o;
}

// The search that takes over from array layouts is, iteration by iteration,
// the search of a run started under the rules in force: the same layouts
// handed to the callback and the same records (its saving measured from its
// own first layout too), only numbered on from the array layouts.
TEST(SearchRulesChange, ASearchThatTakesOverStartsAsAFreshOne) {
    const std::vector<double> four{0, 90, 180, 270};
    const struct {
        const char* what;
        std::vector<Change> changes;
        std::int32_t optimization;
    } cases[] = {
        {"after the first array layout", {{5, {0}}}, plv::OptimizationType::bounding_box},
        {"after an array made again", {{10, four}, {10, {0}}}, plv::OptimizationType::bounding_box},
        {"narrowing the sheet per candidate", {{5, {0}}}, plv::OptimizationType::compact_area},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plv::IterativeNestingOptions o = takeover_job(6);
        o.optimization = c.optimization;
        const Changed taken = search_with_changes(kUprightAmongOthers, o, c.changes);
        const std::size_t arrays = c.changes.size();  // layouts made before the search
        ASSERT_EQ(taken.result.history.size(), 6u);
        ASSERT_TRUE(taken.result.history[arrays - 1].candidates.empty()) << "the last array layout";

        plv::IterativeNestingOptions fresh_options = o;
        fresh_options.spacing = c.changes.back().spacing;
        fresh_options.rotations = c.changes.back().rotations;
        fresh_options.iterations = static_cast<int>(6 - arrays);
        const Changed fresh = search_with_changes(kUprightAmongOthers, fresh_options, {});
        ASSERT_EQ(fresh.result.history.size(), 6 - arrays);
        ASSERT_EQ(fresh.result.history[0].candidates.size(), 2u) << "a search from the start";

        for (std::size_t j = 0; j < fresh.result.history.size(); ++j) {
            SCOPED_TRACE(j);
            const plv::IterationStats& t = taken.result.history[arrays + j];
            const plv::IterationStats& f = fresh.result.history[j];
            EXPECT_EQ(t.iteration, static_cast<int>(arrays + j + 1));
            EXPECT_EQ(places(taken.iteration_best_seen[arrays + j]), places(fresh.iteration_best_seen[j]));
            EXPECT_EQ(places(taken.best_seen[arrays + j]), places(fresh.best_seen[j]));
            expect_same_record(t, f);
        }
        EXPECT_EQ(places(taken.result.result), places(fresh.result.result));
    }
}

// After a change that gives up the best, the saving is measured from the
// first layout made under the rules in force, so copies that the new rules
// leave out never count as a saving; a best that keeps the new rules keeps
// the first iteration as the measure.
TEST(SearchRulesChange, TheSavingIsMeasuredFromTheFirstLayoutUnderTheRulesInForce) {
    // "tall" fits the 1000 x 400 sheet only turned.
    std::vector<plv::Part> tall = mixed_job(3);
    tall.push_back(rect_part("tall", 100, 500, 3));
    const std::vector<plv::Part> plates{rect_part("plate", 120, 80, 12), rect_part("tab", 60, 40, 6)};
    // "rail" fits the 3000 x 1500 sheet only lying, beside an array part.
    const std::vector<plv::Part> arrays{rect_part("slab", 100, 50, 300), rect_part("rail", 1600, 60, 3)};
    const std::vector<double> four{0, 90, 180, 270};
    const struct {
        const char* what;
        std::vector<plv::Part> parts;
        plv::Sheet sheet;
        plv::IterativeNestingOptions options;
        std::vector<Change> changes;  // the last one is the change looked at
        std::size_t measure;          // the record whose iteration best is the first layout
        std::size_t left_out;         // copies the change leaves without a place
    } cases[] = {
        {"search, a part no longer turns", tall, {1000, 400}, search(6), {{0, four}, {0, {0}}}, 2, 3},
        {"search, wider spacing", plates, {1000, 1000}, search(6), {{0, four}, {20, four}}, 2, 0},
        {"search, narrower spacing keeps the best", plates, {1000, 1000}, [] {
             plv::IterativeNestingOptions o = search(6);
             o.spacing = 20;
             return o;
         }(), {{20, four}, {10, four}}, 0, 0},
        {"arrays made again, a part no longer lies", arrays, {3000, 1500}, array_job(5), {{5, {90}}}, 1, 3},
        {"search taking over from arrays", kUprightAmongOthers, {3000, 1500}, takeover_job(6), {{5, {0}}}, 1, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Changed r = search_on(c.sheet, c.parts, c.options, c.changes, true);
        const std::vector<plv::IterationStats>& h = r.result.history;
        const std::size_t after = c.changes.size();  // the first record under the last change
        ASSERT_GT(h.size(), after);
        EXPECT_EQ(r.best_seen[after].unplaced.size(), c.left_out);
        if (c.left_out > 0) {
            ASSERT_LT(h[after].best_score, h[0].best_score) << "copies left out shrink the layout";
        }
        // A search improves after the change, so that what it is measured
        // from shows.
        if (c.measure == after && h.size() > after + 1) {
            ASSERT_LT(h.back().best_score, h[after].best_score);
        }
        const double first = h[c.measure].iteration_best_score;
        for (std::size_t i = after; i < h.size(); ++i)
            EXPECT_EQ(h[i].improvement, std::max(first - h[i].best_score, 0.0)) << "record " << i;
    }
}

}  // namespace
