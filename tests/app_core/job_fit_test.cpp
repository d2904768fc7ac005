/*
 * Checks that the engine's fit test for one part on an empty sheet agrees with what the iterative
 * search leaves unplaced. It also checks that every part that fits no sheet is logged as one line
 * with its copy count. The last test drives run_thread_body through a harness: a previous result
 * is put in the shared GUI state and its views are taken out. The run then either succeeds, fails
 * and gives those views back, or fails and drops them when a preview started in between. All reads
 * of the state happen under state_mutex, since the run writes it.
 */
#include "app/core/job_fit.hpp"
#include "app/core/result_views.hpp"
#include "app/core/run_thread.hpp"
#include "engine/iterative_search.hpp"
#include "engine/sheet_placement.hpp"

#include "app_core/run_harness.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace app;
using runtest::rect_part;

// Evenly spaced angles over a full turn: n = 4 gives 0, 90, 180, 270; n = 2 gives 0 and 180; n = 1
// gives only 0. So only n = 4 can turn a part a quarter turn.
std::vector<double> angles(int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(360.0 / n * i);
    return out;
}

// Whether a part fits is the engine's own answer, so it must agree with what
// a search of that part alone leaves unplaced.
TEST(JobFit, FitsExactlyWhenTheSearchPlacesIt) {
    // The sheet is 2000 by 1000. A 1080 x 1008 part is over 1000 on one side at every quarter
    // turn. A 900 x 1500 part fits only as 1500 x 900, which needs a 90 degree angle and a part
    // that may turn. The spacing-20 case expects a part of the sheet's exact size to fit.
    const struct {
        const char* what;
        plv::Part part;
        plv::Sheet sheet;
        int rotations;
        double spacing;
        int solver;
        bool fits;
    } cases[] = {
        {"larger than the sheet at every angle", rect_part("a", 1080, 1008), {2000, 1000}, 4, 5, plv::Solver::cpu, false},
        {"the sheet's own size", rect_part("b", 2000, 1000), {2000, 1000}, 1, 0, plv::Solver::cpu, true},
        {"the sheet's size with spacing", rect_part("c", 2000, 1000), {2000, 1000}, 1, 20, plv::Solver::cpu, true},
        {"fits only turned, turning allowed", rect_part("d", 900, 1500), {2000, 1000}, 4, 5, plv::Solver::cpu, true},
        {"fits only turned, one angle", rect_part("e", 900, 1500), {2000, 1000}, 1, 5, plv::Solver::cpu, false},
        {"fits only turned, 0 and 180", rect_part("f", 900, 1500), {2000, 1000}, 2, 5, plv::Solver::cpu, false},
        {"fits only turned, part never turns", rect_part("g", 900, 1500, 1, false), {2000, 1000}, 4, 5, plv::Solver::cpu, false},
        {"a tiny sheet", rect_part("h", 20, 20), {10, 10}, 4, 0, plv::Solver::cpu, false},
        {"random solver, fits", rect_part("i", 900, 1500), {2000, 1000}, 4, 5, plv::Solver::random, true},
        {"random solver, too large", rect_part("j", 2100, 900), {2000, 1000}, 4, 5, plv::Solver::random, false},
    };
    // SCOPED_TRACE labels any failure with the case's text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plv::IterativeNestingOptions o;
        o.rotations = angles(c.rotations);
        o.spacing = c.spacing;
        o.solver = c.solver;
        // One iteration is enough: the only question is whether the lone part gets placed.
        o.iterations = 1;
        EXPECT_EQ(plv::fits_on_empty_sheet(c.sheet, c.part, o), c.fits);
        // The search is run on the same single part, so both answers are held to the same expected
        // value.
        const plv::IterativeNestingResult r = plv::nest_parts_iterative(c.sheet, {c.part}, o);
        EXPECT_EQ(r.result.unplaced.empty(), c.fits);
    }
}

// On a 150 x 150 sheet, 200 x 100 and 160 x 10 exceed 150 on some side at every quarter turn,
// while 50 x 50 fits.
TEST(JobFit, NamesEveryPartThatFitsNoSheet) {
    const plv::Sheet sheet{150, 150};
    plv::IterativeNestingOptions o;
    std::vector<std::string> log;
    const auto add = [&log](const std::string& line) { log.push_back(line); };

    // Returns true because one part (small) fits; the other two are named in input order.
    EXPECT_TRUE(log_parts_fitting_no_sheet({rect_part("big", 200, 100, 3), rect_part("small", 50, 50),
                                            rect_part("long", 160, 10)},
                                           sheet, o, add));
    const std::string prefix =
        "Pieza que no entra en una chapa vacia de 150 x 150 mm con la separacion y las rotaciones elegidas: ";
    // Each line ends in CRLF; one copy reads "1 copia", more read "N copias".
    EXPECT_EQ(log, (std::vector<std::string>{prefix + "big (3 copias)\r\n", prefix + "long (1 copia)\r\n"}));

    log.clear();
    EXPECT_TRUE(log_parts_fitting_no_sheet({rect_part("small", 50, 50)}, sheet, o, add));
    EXPECT_TRUE(log.empty());

    // False when no part fits at all. The sheet sizes are printed as given, 10.5 and 2540, with no
    // padding.
    EXPECT_FALSE(log_parts_fitting_no_sheet({rect_part("big", 200, 100)}, {10.5, 2540}, o, add));
    EXPECT_EQ(log.back(),
              "Pieza que no entra en una chapa vacia de 10.5 x 2540 mm con la separacion y las rotaciones "
              "elegidas: big (1 copia)\r\n");
    // This text has no prefix or line ending; the run adds "Error: " and CRLF, as the run test
    // below expects.
    EXPECT_EQ(nothing_fits_text({10.5, 2540}),
              "Ninguna pieza entra en una chapa de 10.5 x 2540 mm con la separacion y las rotaciones elegidas.");

    // An impossible sheet fails with the engine's own text before any part is tried.
    log.clear();
    // A zero-wide sheet throws before any part is logged.
    EXPECT_THROW(log_parts_fitting_no_sheet({rect_part("small", 50, 50)}, {0, 150}, o, add), std::runtime_error);
    EXPECT_TRUE(log.empty());
}

// A last result on screen: its views as a run start takes them.
ResultViews last_result(GuiState& state) {
    // The values (four placements, two solutions, selection 1, iteration 17, one history entry)
    // are distinct so the test can tell restored state from a fresh run.
    std::lock_guard<std::mutex> lock(state.state_mutex);
    state.shown_result.placements.resize(4);
    state.has_result = true;
    state.saved_solutions.resize(2);
    state.selected_solution = 1;
    state.live_stats.iteration = 17;
    plv::IterationStats stats;
    stats.iteration = 17;
    state.iteration_history.push_back(stats);
    // Taking the views empties the state, which the caller checks before the run.
    return take_result_views(state);
}

// Takes the parts by value, so each call of the loader below returns a fresh copy.
std::vector<plv::Part> loaded(std::vector<plv::Part> parts) { return parts; }

TEST(JobFit, ARunWhereNothingFitsFailsAndGivesBackTheLastResult) {
    const struct {
        const char* what;
        std::vector<plv::Part> parts;
        bool preview_started;
        bool succeeds;
        bool views_back;
    } cases[] = {
        {"nothing fits", {rect_part("big", 200, 100, 2)}, false, false, true},
        {"nothing fits, a preview started since", {rect_part("big", 200, 100, 2)}, true, false, false},
        {"one part fits", {rect_part("big", 200, 100, 2), rect_part("small", 50, 50)}, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runtest::RunHarness h;
        // The views are taken before the run starts, as a real run start does.
        ResultViews previous = last_result(h.state);
        {
            std::lock_guard<std::mutex> lock(h.state.state_mutex);
            EXPECT_FALSE(h.state.has_result);
            EXPECT_TRUE(h.state.saved_solutions.empty());
            EXPECT_TRUE(h.state.iteration_history.empty());
        }
        // Bumping preview_generation marks a preview started after the views were taken; the run
        // then does not put them back.
        if (c.preview_started) h.state.preview_generation.fetch_add(1);
        RunSettings s;
        s.sheet = {150, 150};
        s.options.iterations = 2;
        const std::vector<plv::Part> parts = c.parts;
        // The previous views go in by pointer, so the run can restore them when nothing fits.
        run_thread_body(s, h.context, [&parts](const RunSettings&) { return loaded(parts); }, &previous);

        std::lock_guard<std::mutex> lock(h.state.state_mutex);
        EXPECT_EQ(h.state.run_succeeded, c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(h.state.run_message,
                      "Error: Ninguna pieza entra en una chapa de 150 x 150 mm con la separacion y las "
                      "rotaciones elegidas.\r\n");
            // In both failing cases the shown placements stay at four, so the drawing on screen is
            // left as it was.
            EXPECT_EQ(h.state.shown_result.placements.size(), 4u);
        }
        EXPECT_EQ(h.state.has_result, c.views_back || c.succeeds);
        // Views back gives the old two solutions; a success with two iterations gives one saved
        // solution and two history entries; a failure without views leaves everything empty.
        EXPECT_EQ(h.state.saved_solutions.size(), c.views_back ? 2u : c.succeeds ? 1u : 0u);
        EXPECT_EQ(h.state.selected_solution, c.views_back ? 1 : -1);
        EXPECT_EQ(h.state.live_stats.iteration, c.views_back ? 17 : c.succeeds ? 2 : 0);
        EXPECT_EQ(h.state.iteration_history.size(), c.views_back ? 1u : c.succeeds ? 2u : 0u);
        // Once the search starts the views taken out are released.
        if (c.succeeds) {
            // On success the views that were taken out are emptied.
            EXPECT_TRUE(previous.saved_solutions.empty());
        }
    }
}

}  // namespace
