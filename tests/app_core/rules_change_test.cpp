#include "app/core/job_fit.hpp"
#include "app/core/rules_change.hpp"
#include "app/core/run_thread.hpp"
#include "engine/layout_rules.hpp"
#include "engine/positions.hpp"

#include "app_core/run_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace app;
using runtest::rect_part;

struct RunOutcome {
    std::vector<std::string> log;
    plv::NestingResult shown;
    std::vector<SavedSolution> saved;
    std::string message;
    std::size_t iterations = 0;
    app::IterationHistory history;
};

RunOutcome run_job(const std::vector<plv::Part>& parts, plv::Sheet sheet, double spacing, int rotations, bool pause,
                   const char* new_spacing, const char* new_rotations) {
    runtest::RunHarness h;
    // The pause requested from the start ends at the second wait, so the
    // settings are read again after iteration 1.
    int sleeps = 0;
    h.context.sleep = [&](std::chrono::milliseconds) {
        if (++sleeps == 2) h.state.pause_requested = false;
    };
    h.panel.set_text(IDC_SPACING, new_spacing);
    h.panel.set_text(IDC_ROTATIONS, new_rotations);
    h.state.pause_requested = pause;
    RunSettings s;
    s.sheet = sheet;
    s.options.spacing = spacing;
    s.options.rotations.clear();
    for (int i = 0; i < rotations; ++i) s.options.rotations.push_back(360.0 / rotations * i);
    s.options.iterations = 5;
    // As the panel reads them, so that only spacing and rotations may change.
    s.options.threads = 3;
    s.options.population = 4;
    s.options.mutation_percent = 8;
    s.options.shuffle_percent = 10;
    s.options.shuffle_intensity_percent = 15;
    run_thread_body(s, h.context, [&parts](const RunSettings&) { return parts; });
    std::lock_guard<std::mutex> lock(h.state.state_mutex);
    return RunOutcome{h.log, h.state.shown_result, h.state.saved_solutions, h.state.run_message,
                      h.state.iteration_history.size(), h.state.iteration_history};
}

TEST(RulesChange, ABestThatBreaksTheNewRulesIsGivenUpOnce) {
    const std::vector<plv::Part> plates{rect_part("plate", 120, 80, 12), rect_part("tab", 60, 40, 6)};
    // "tall" fits the 1000 x 400 sheet only turned.
    const std::vector<plv::Part> tall{rect_part("tall", 100, 500, 3), rect_part("square", 100, 100, 4)};
    const struct {
        const char* what;
        std::vector<plv::Part> parts;
        plv::Sheet sheet;
        double spacing;
        int rotations;
        const char* new_spacing;
        const char* new_rotations;
        bool given_up;
        std::vector<double> allowed;
    } cases[] = {
        {"wider spacing", plates, {3000, 1500}, 0, 4, "20", "4", true, {0, 90, 180, 270}},
        {"narrower spacing", plates, {3000, 1500}, 20, 4, "10", "4", false, {0, 90, 180, 270}},
        {"no turning any more", tall, {1000, 400}, 0, 4, "0", "1", true, {0}},
        {"more angles, the old ones among them", tall, {1000, 400}, 0, 4, "0", "8", false, {0, 45, 90, 135, 180, 225, 270, 315}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunOutcome r = run_job(c.parts, c.sheet, c.spacing, c.rotations, true, c.new_spacing, c.new_rotations);
        ASSERT_EQ(r.message.rfind("Listo.\r\n", 0), 0u) << r.message;
        EXPECT_EQ(std::count(r.log.begin(), r.log.end(), kBestGivenUpLine), c.given_up ? 1 : 0);
        plv::IterativeNestingOptions now;
        now.spacing = std::stod(c.new_spacing);
        const int n = std::stoi(c.new_rotations);
        now.rotations.clear();
        for (int i = 0; i < n; ++i) now.rotations.push_back(360.0 / n * i);
        // What is shown at the end and every saved solution keep the rules
        // in force.
        EXPECT_TRUE(plv::layout_keeps_rules(r.shown, c.parts, now));
        ASSERT_FALSE(r.saved.empty());
        for (const SavedSolution& s : r.saved) EXPECT_TRUE(plv::layout_keeps_rules(s.layout, c.parts, now));
        for (const plv::Placement& p : r.shown.placements)
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), p.angle), c.allowed.end()) << p.angle;
    }
}

TEST(RulesChange, APauseThatChangesNoRuleLeavesTheRunAsItWas) {
    const std::vector<plv::Part> plates{rect_part("plate", 120, 80, 12), rect_part("tab", 60, 40, 6)};
    const RunOutcome plain = run_job(plates, {3000, 1500}, 5, 4, false, "5", "4");
    const RunOutcome paused = run_job(plates, {3000, 1500}, 5, 4, true, "5", "4");
    EXPECT_TRUE(std::find(paused.log.begin(), paused.log.end(), kBestGivenUpLine) == paused.log.end());
    ASSERT_EQ(paused.shown.placements.size(), plain.shown.placements.size());
    for (std::size_t i = 0; i < plain.shown.placements.size(); ++i) {
        EXPECT_EQ(paused.shown.placements[i].x, plain.shown.placements[i].x);
        EXPECT_EQ(paused.shown.placements[i].y, plain.shown.placements[i].y);
        EXPECT_EQ(paused.shown.placements[i].angle, plain.shown.placements[i].angle);
    }
    EXPECT_EQ(paused.saved.size(), plain.saved.size());
}

std::vector<double> angles(int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(360.0 / n * i);
    return out;
}

plv::IterativeNestingOptions in_force(double spacing, int rotations) {
    plv::IterativeNestingOptions o;
    o.spacing = spacing;
    o.rotations = angles(rotations);
    return o;
}

std::size_t count_line(const RunOutcome& r, const std::string& line) {
    return static_cast<std::size_t>(std::count(r.log.begin(), r.log.end(), line));
}

// Jobs laid out as arrays make their layout once; a pause there that widens
// the spacing gets the layout made again, so that what is shown and saved
// keeps the spacing in force and the log's line is true.
TEST(RulesChange, ArrayLayoutsKeepTheSpacingInForce) {
    const std::vector<plv::Part> one{rect_part("slab", 100, 50, 2000)};
    const std::vector<plv::Part> mixed{rect_part("slab", 100, 50, 300), rect_part("plate", 200, 120, 3)};
    for (const auto* parts : {&one, &mixed}) {
        SCOPED_TRACE(parts->size());
        const RunOutcome r = run_job(*parts, {3000, 1500}, 5, 4, true, "40", "4");
        ASSERT_EQ(r.message.rfind("Listo.\r\n", 0), 0u) << r.message;
        EXPECT_EQ(count_line(r, kBestGivenUpLine), 1u);
        EXPECT_EQ(r.iterations, 2u);  // the layout at 5 mm, then the one at 40
        EXPECT_TRUE(r.shown.unplaced.empty());
        EXPECT_TRUE(plv::find_spacing_violations(r.shown, 40).empty());
        EXPECT_TRUE(plv::layout_keeps_rules(r.shown, *parts, in_force(40, 4)));
        ASSERT_FALSE(r.saved.empty());
        for (const SavedSolution& s : r.saved) EXPECT_TRUE(plv::layout_keeps_rules(s.layout, *parts, in_force(40, 4)));
    }
}

// A 1100 x 10 bar fits a 1000 x 1000 sheet only at a slant: of 3 rotations
// at 120 and 240 alone. A 1300 x 10 bar drawn at 9 degrees fits, of 5
// rotations, at 216 alone. Those angles of 3 and 5 rotations are, bit for
// bit, not angles of 33 and 35, though they are the same angles.
plv::Part slanted_bar(int quantity) {
    plv::Part bar = rect_part("bar9", 1300, 10, quantity);
    bar.shape = geom::normalize_polygon(geom::rotate_polygon(bar.shape, 9));
    return bar;
}

TEST(RulesChange, TheSameAnglesFromMoreRotationsKeepTheBest) {
    const struct {
        const char* what;
        plv::Part part;
        int rotations;
        const char* more;
        double angle;
    } cases[] = {
        {"3 to 33", rect_part("bar", 1100, 10, 4), 3, "33", -1},
        {"5 to 35", slanted_bar(3), 5, "35", 216},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<plv::Part> parts{c.part};
        const RunOutcome plain = run_job(parts, {1000, 1000}, 5, c.rotations, false, "5", "3");
        ASSERT_TRUE(plain.shown.unplaced.empty());
        const std::vector<double> more = angles(std::stoi(c.more));
        for (const plv::Placement& p : plain.shown.placements) {
            if (c.angle >= 0) {
                ASSERT_EQ(p.angle, c.angle);
            }
            ASSERT_EQ(std::find(more.begin(), more.end(), p.angle), more.end()) << p.angle;
        }
        const RunOutcome r = run_job(parts, {1000, 1000}, 5, c.rotations, true, "5", c.more);
        ASSERT_EQ(r.message.rfind("Listo.\r\n", 0), 0u) << r.message;
        EXPECT_EQ(count_line(r, kBestGivenUpLine), 0u);
        // The layout saved before the pause stays in the list.
        EXPECT_TRUE(std::any_of(r.saved.begin(), r.saved.end(), [](const SavedSolution& s) { return s.iteration == 1; }));
        EXPECT_TRUE(plv::layout_keeps_rules(r.shown, parts, in_force(5, std::stoi(c.more))));
    }
}

// Rotations 3 to 4 take the bar's only angles away: it is named as a part
// that no longer fits, the best (with bars in it) is given up, and the
// squares go on being nested.
TEST(RulesChange, APartThatNoLongerFitsIsNamed) {
    const plv::Sheet sheet{1000, 1000};
    const plv::Part bar = rect_part("bar", 1100, 10, 4);
    const plv::Part square = rect_part("square", 100, 100, 4);
    const std::vector<plv::Part> parts{bar, square};
    const RunOutcome r = run_job(parts, sheet, 5, 3, true, "5", "4");
    ASSERT_EQ(r.message.rfind("Listo.\r\n", 0), 0u) << r.message;
    EXPECT_EQ(count_line(r, part_fits_no_sheet_line(bar, sheet)), 1u);
    EXPECT_EQ(count_line(r, part_fits_no_sheet_line(square, sheet)), 0u);
    EXPECT_EQ(count_line(r, nothing_fits_any_more_line(sheet)), 0u);
    EXPECT_EQ(count_line(r, kBestGivenUpLine), 1u);
    EXPECT_EQ(r.iterations, 5u);
    EXPECT_EQ(r.shown.unplaced.size(), 4u);
    EXPECT_EQ(r.shown.placements.size(), 4u);
    EXPECT_TRUE(plv::layout_keeps_rules(r.shown, parts, in_force(5, 4)));
}

// Nothing of the job fits any more: said once, and the run ends at that
// pause as a stop ends it, with the best found before the change.
TEST(RulesChange, NoPartFittingAnyMoreEndsTheRun) {
    const plv::Sheet sheet{1000, 1000};
    const plv::Part bar = rect_part("bar", 1100, 10, 4);
    for (const char* rotations : {"1", "4"}) {
        SCOPED_TRACE(rotations);
        const RunOutcome r = run_job({bar}, sheet, 5, 3, true, "5", rotations);
        EXPECT_EQ(r.message.rfind("Listo.\r\n", 0), 0u) << r.message;
        EXPECT_EQ(count_line(r, part_fits_no_sheet_line(bar, sheet)), 1u);
        EXPECT_EQ(count_line(r, nothing_fits_any_more_line(sheet)), 1u);
        EXPECT_EQ(count_line(r, kBestGivenUpLine), 0u);
        EXPECT_EQ(r.iterations, 1u);
        EXPECT_EQ(r.shown.placements.size(), 4u);  // laid before the change
        EXPECT_FALSE(r.saved.empty());
    }
    EXPECT_EQ(nothing_fits_any_more_line(sheet),
              "Ninguna pieza entra en una chapa de 1000 x 1000 mm con la separacion y las rotaciones elegidas. "
              "El solver se detiene con la mejor solucion hallada antes del cambio.\r\n");
}

// The verdicts, one per layout: the best's goes back to the engine, a saved
// copy of the best takes it, and each other saved layout is judged alone.
TEST(RulesChange, EachLayoutIsJudgedAndTheBestsVerdictIsHandedBack) {
    const plv::Part square = rect_part("square", 100, 100, 3);
    const std::vector<plv::Part> parts{square};
    const auto layout = [&](std::vector<double> xs) {
        plv::NestingResult l;
        l.sheet = {1000, 1000};
        for (const double x : xs) l.placements.push_back(plv::make_placement(square, square.shape, 0, 1, x, 0, 0, 10000));
        return l;
    };
    const plv::NestingResult close = layout({0, 110, 220});   // 10 apart
    const plv::NestingResult wide = layout({0, 150, 300});    // 50 apart
    for (const bool best_is_close : {true, false}) {
        runtest::RunHarness h;
        const plv::NestingResult& best = best_is_close ? close : wide;
        for (const plv::NestingResult* l : {&best, &close, &wide}) {
            SavedSolution s;
            s.layout = *l;
            h.state.saved_solutions.push_back(s);
        }
        const plv::ProgressAnswer answer =
            take_up_new_rules(h.context, parts, {1000, 1000}, plv::PlacementRules{5, {0}}, in_force(20, 1), best);
        EXPECT_TRUE(answer.go_on);
        EXPECT_EQ(answer.best, best_is_close ? plv::ProgressAnswer::Best::breaks_rules
                                             : plv::ProgressAnswer::Best::keeps_rules);
        EXPECT_EQ(count_line(RunOutcome{h.log, {}, {}, {}, 0, {}}, kBestGivenUpLine), best_is_close ? 1u : 0u);
        ASSERT_EQ(h.state.saved_solutions.size(), best_is_close ? 1u : 2u);
        for (const SavedSolution& s : h.state.saved_solutions) EXPECT_TRUE(same_placements(s.layout, wide));
    }
    EXPECT_TRUE(same_placements(close, layout({0, 110, 220})));
    EXPECT_FALSE(same_placements(close, wide));
    plv::NestingResult turned = close;
    turned.placements[1].angle = -0.0;
    EXPECT_FALSE(same_placements(close, turned));
}

// The saving the saved-solutions list and the summary show after a pause
// change: measured from the first layout under the rules in force when the
// best was given up, so the copies of a part that no longer fits are no
// saving; from the run's first layout when the best kept the new rules.
TEST(RulesChange, TheSavingShownComesFromLayoutsUnderTheRulesInForce) {
    // "tall" fits the 1000 x 400 sheet only turned.
    const std::vector<plv::Part> tall{rect_part("tall", 100, 500, 3), rect_part("plate", 180, 120, 4),
                                      rect_part("strip", 260, 40, 5)};
    const std::vector<plv::Part> plates{rect_part("plate", 120, 80, 15), rect_part("tab", 60, 40, 7)};
    const struct {
        const char* what;
        std::vector<plv::Part> parts;
        plv::Sheet sheet;
        double spacing;
        const char* new_spacing;
        const char* new_rotations;
        std::size_t measure;  // the record whose iteration best is the first layout
    } cases[] = {
        {"a part no longer turns", tall, {1000, 400}, 0, "0", "1", 1},
        {"narrower spacing keeps the best", plates, {1000, 1000}, 20, "10", "4", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunOutcome r = run_job(c.parts, c.sheet, c.spacing, 4, true, c.new_spacing, c.new_rotations);
        ASSERT_EQ(r.message.rfind("Listo.\r\n", 0), 0u) << r.message;
        ASSERT_EQ(r.history.size(), 5u);
        EXPECT_EQ(count_line(r, kBestGivenUpLine), c.measure == 1 ? 1u : 0u);
        // The search saves area after the change, so what it is measured
        // from shows.
        ASSERT_LT(r.history.best_score(4), r.history.best_score(1));
        const double first = r.history[c.measure].iteration_best_score;
        const auto saving_from_first = [&](double area) { return std::max(first - area, 0.0); };
        std::ostringstream summary;
        summary << std::fixed << std::setprecision(2) << "Ahorro vs primera solucion: "
                << saving_from_first(r.history.best_score(4)) << " mm2\r\n";
        EXPECT_NE(r.message.find(summary.str()), std::string::npos) << r.message;
        for (const SavedSolution& s : r.saved) {
            if (s.iteration <= 1) continue;  // saved before the change
            std::ostringstream ahorro;
            ahorro << std::fixed << std::setprecision(3) << "  ahorro " << saving_from_first(s.occupied_area) / 1e6
                   << " m2";
            EXPECT_NE(saved_solution_line(1, s, std::nullopt).find(ahorro.str()), std::string::npos)
                << saved_solution_line(1, s, std::nullopt);
        }
    }
}

}  // namespace
