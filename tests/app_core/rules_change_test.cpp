#include "app/core/rules_change.hpp"
#include "app/core/run_thread.hpp"
#include "engine/layout_rules.hpp"
#include "engine/positions.hpp"

#include "app_core/run_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
    return RunOutcome{h.log, h.state.shown_result, h.state.saved_solutions, h.state.run_message};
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

}  // namespace
