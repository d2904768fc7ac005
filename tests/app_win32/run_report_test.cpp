// What a run tells the user about the parts it cannot place: read from the
// log.

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/core/control_ids.hpp"
#include "app/core/editor_model.hpp"
#include "app/core/gui_state.hpp"

#include "tests/app_win32/run_window_support.hpp"

namespace {

using run_test::fixture;
using run_test::g_boxes;
using run_test::RunWindow;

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

}  // namespace
