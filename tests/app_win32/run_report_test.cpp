// What a run tells the user about the parts it cannot place, and about a
// best layout that no longer keeps the spacing edited during a pause: read
// from the log, the "Nesting error" box and the saved-solutions list.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/control_ids.hpp"
#include "app/core/editor_model.hpp"
#include "app/core/gui_state.hpp"
#include "app/core/rules_change.hpp"
#include "engine/positions.hpp"

#include "tests/app_win32/run_window_support.hpp"

namespace {

using run_test::fixture;
using run_test::g_boxes;
using run_test::RunWindow;
using window_test::count_of;

app::EditorEntity rectangle(double x, double y, double w, double h) {
    app::EditorEntity rect;
    rect.kind = app::EntityKind::rectangle;
    rect.p0 = {x, y};
    rect.p1 = {x + w, y + h};
    return rect;
}

using RunReport = RunWindow;

// Three copies of a 200 x 100 plate on a 150 x 150 sheet fit at no angle;
// the drawn 50 x 50 square does. The summary names what was left out.
TEST_F(RunReport, UnplacedCopiesAreNamedInTheSummary) {
    app::gui_state().selected_files = {{fixture("dns__200x100With160x80Hole.dxf"), 3}};
    app::editor_state().entities = {rectangle(0, 0, 50, 50)};
    set_text(app::IDC_SHEET_WIDTH, "150");
    set_text(app::IDC_SHEET_HEIGHT, "150");
    command(app::IDC_RUN);
    ASSERT_TRUE(wait_finished());
    const std::string done = log();
    EXPECT_NE(done.find("Listo.\r\n"), std::string::npos) << done;
    EXPECT_NE(done.find("Piezas ubicadas: 1\r\nPiezas sin ubicar: 3 (dns__200x100With160x80Hole x 3)\r\n"
                        "Chapas usadas: 1\r\n"),
              std::string::npos)
        << done;
    EXPECT_TRUE(g_boxes.empty());
}

// A job where every copy is placed keeps the summary as it was.
TEST_F(RunReport, AFullLayoutHasNoUnplacedLine) {
    ASSERT_TRUE(run_drawn_rectangle());
    const std::string done = log();
    EXPECT_NE(done.find("Piezas ubicadas: 1\r\nChapas usadas: 1\r\n"), std::string::npos) << done;
    EXPECT_EQ(done.find("sin ubicar"), std::string::npos) << done;
}

// Nothing of the job fits a 10 x 10 sheet: the run start fails at once
// with the sheet size, instead of searching until stopped, and the last
// result, its saved solutions, the job list and the drawing stay.
TEST_F(RunReport, AJobWhereNothingFitsFailsAndKeepsTheLastResult) {
    ASSERT_TRUE(run_drawn_rectangle());
    const std::vector<std::string> saved = solution_lines();
    ASSERT_FALSE(saved.empty());
    const std::vector<app::EditorEntity> drawing = app::editor_state().entities;
    app::gui_state().selected_files = {{fixture("dns__20x20outer10x10hole.dxf"), 2}};

    set_text(app::IDC_SHEET_WIDTH, "10");
    set_text(app::IDC_SHEET_HEIGHT, "10");
    set_text(app::IDC_MAX_ITERATIONS, "0");  // until stopped
    command(app::IDC_RUN);
    ASSERT_TRUE(wait_finished());

    const std::string failure =
        "Error: Ninguna pieza entra en una chapa de 10 x 10 mm con la separacion y las rotaciones elegidas.\r\n";
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, failure);
    EXPECT_EQ(g_boxes[0].caption, "Nesting error");
    const std::string done = log();
    const std::string no_fit =
        "Pieza que no entra en una chapa vacia de 10 x 10 mm con la separacion y las rotaciones elegidas: ";
    const std::size_t file_line = done.find(no_fit + "dns__20x20outer10x10hole (2 copias)\r\n");
    const std::size_t drawn_line = done.find(no_fit + "editor_rect_1 (1 copia)\r\n");
    EXPECT_NE(file_line, std::string::npos) << done;
    EXPECT_NE(drawn_line, std::string::npos) << done;
    EXPECT_LT(file_line, drawn_line) << done;
    EXPECT_NE(done.find(failure), std::string::npos) << done;
    expect_idle_buttons();

    EXPECT_EQ(solution_lines(), saved);
    EXPECT_EQ(app::editor_state().entities.size(), drawing.size());
    ASSERT_EQ(app::gui_state().selected_files.size(), 1u);
    EXPECT_EQ(app::gui_state().selected_files[0].quantity, 2);
    std::lock_guard<std::mutex> lock(app::gui_state().state_mutex);
    EXPECT_TRUE(app::gui_state().has_result);
    EXPECT_EQ(app::gui_state().shown_result.placements.size(), 1u);
    EXPECT_FALSE(app::gui_state().iteration_history.empty());
}

// The area in m2 of a saved-solutions line ("#1  it 3  area 0.120 m2 ...").
double line_area(const std::string& line) {
    const std::size_t at = line.find("  area ");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + 7);
}

// Six 200 x 100 plates laid out touching; a pause widens the spacing to 20.
// The touching layouts found before no longer count: the log says so once,
// and the list's best and the final layout are wider ones that keep 20 mm.
TEST_F(RunReport, WiderSpacingInAPauseReachesTheResult) {
    std::vector<app::EditorEntity> plates;
    for (int i = 0; i < 6; ++i) plates.push_back(rectangle(i * 250.0, 0, 200, 100));
    app::editor_state().entities = plates;
    set_text(app::IDC_SPACING, "0");
    set_text(app::IDC_MAX_ITERATIONS, "0");  // until stopped
    command(app::IDC_RUN);
    ASSERT_TRUE(wait_until([] { return history_size() >= 2; }));

    command(app::IDC_PAUSE);
    const std::size_t held = wait_held();
    ASSERT_GT(held, 0u);
    const std::vector<std::string> before = solution_lines();
    ASSERT_FALSE(before.empty());
    const double tight = line_area(before[0]);
    ASSERT_GT(tight, 0.0) << before[0];

    set_text(app::IDC_SPACING, "20");
    command(app::IDC_PAUSE);
    ASSERT_TRUE(wait_until([held] { return history_size() > held + 2; }));
    command(app::IDC_RUN);  // stop
    ASSERT_TRUE(wait_finished());

    const std::string done = log();
    EXPECT_EQ(count_of(done, app::kBestGivenUpLine), 1) << done;
    const std::vector<std::string> after = solution_lines();
    ASSERT_FALSE(after.empty());
    EXPECT_GT(line_area(after[0]), tight) << after[0];
    EXPECT_TRUE(g_boxes.empty());
    std::lock_guard<std::mutex> lock(app::gui_state().state_mutex);
    EXPECT_TRUE(plv::find_spacing_violations(app::gui_state().shown_result, 20).empty());
    for (const app::SavedSolution& s : app::gui_state().saved_solutions)
        EXPECT_TRUE(plv::find_spacing_violations(s.layout, 20).empty()) << "iteration " << s.iteration;
}

// 300 copies of the 20 x 20 plate, laid out as arrays, and three drawn
// squares placed beside them: the job's one layout is made for the one
// progress call. A pause there that widens the spacing to 40 gets the layout
// made again: the log's line that the best is given up and searched for
// again is true, and the list's entries and the final layout keep 40 mm.
TEST_F(RunReport, WiderSpacingInAPauseReachesAnArrayLayout) {
    app::gui_state().selected_files = {{fixture("dns__20x20outer10x10hole.dxf"), 300}};
    app::editor_state().entities = {rectangle(0, 0, 50, 50), rectangle(100, 0, 50, 50), rectangle(200, 0, 50, 50)};
    set_text(app::IDC_SPACING, "5");
    command(app::IDC_RUN);
    // The pause comes before the run thread reaches its one progress call:
    // on its way there the thread logs the drawn parts it added, and the log
    // control answers it only once this thread handles messages again, in
    // the wait below.
    command(app::IDC_PAUSE);
    ASSERT_TRUE(wait_until([] { return history_size() >= 1; }));
    ASSERT_EQ(wait_held(), 1u);
    EXPECT_EQ(log().find("Listo."), std::string::npos);

    set_text(app::IDC_SPACING, "40");
    command(app::IDC_PAUSE);
    ASSERT_TRUE(wait_finished());

    const std::string done = log();
    EXPECT_NE(done.find("Listo.\r\n"), std::string::npos) << done;
    EXPECT_EQ(count_of(done, app::kBestGivenUpLine), 1) << done;
    EXPECT_NE(done.find("Piezas ubicadas: 303\r\n"), std::string::npos) << done;
    EXPECT_NE(done.find("Iteraciones ejecutadas: 2\r\n"), std::string::npos) << done;
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_FALSE(solution_lines().empty());
    std::lock_guard<std::mutex> lock(app::gui_state().state_mutex);
    EXPECT_EQ(app::gui_state().shown_result.placements.size(), 303u);
    EXPECT_TRUE(plv::find_spacing_violations(app::gui_state().shown_result, 40).empty());
    for (const app::SavedSolution& s : app::gui_state().saved_solutions)
        EXPECT_TRUE(plv::find_spacing_violations(s.layout, 40).empty()) << "iteration " << s.iteration;
}

}  // namespace
