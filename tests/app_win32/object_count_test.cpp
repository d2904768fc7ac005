// Painting holds no GDI or USER object beyond the paint: after hundreds of
// paints of each window and view, with the shown layout changing between
// them as in a run, the process holds the objects it held before. The
// counts are taken the way that works under Wine too (object_counts).

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

#include "app/core/control_ids.hpp"
#include "app/core/editor_model.hpp"
#include "app/core/gui_state.hpp"
#include "app/win32/app_windows.hpp"
#include "app/win32/canvas_painter.hpp"
#include "app/win32/frame_hooks.hpp"
#include "app/win32/object_counts.hpp"
#include "app/win32/panel_painter.hpp"
#include "app/win32/run_control.hpp"
#include "tests/app_win32/dib_section.hpp"
#include "tests/app_win32/window_test_support.hpp"

namespace {

// The number of paints after the first one for each view; a view that kept one object per paint
// would end 300 objects above its baseline.
constexpr int kPaints = 300;

// A part with a hole at (x, y) on a sheet.
plv::Placement plate(int sheet, double x, double y) {
    plv::Placement p;
    p.part_name = "plate";
    p.source = "plate.dxf";
    p.sheet_index = sheet;
    p.x = x;
    p.y = y;
    // The outer ring of 200 x 100 is closed by repeating its first point; the hole is a 100 x 60
    // ring at an inset of 50 and 20.
    p.shape.outer = {{x, y}, {x + 200, y}, {x + 200, y + 100}, {x, y + 100}, {x, y}};
    p.shape.holes.push_back({{x + 50, y + 20}, {x + 150, y + 20}, {x + 150, y + 80}, {x + 50, y + 80}, {x + 50, y + 20}});
    return p;
}

plv::NestingResult layout(int copies) {
    plv::NestingResult r;
    // Copy i goes on sheet i % 2 at x = 10 + 210 * (i / 2), so copies 2 and 3 both sit at x = 220,
    // one on each sheet, 10 mm to the right of the first pair.
    for (int i = 0; i < copies; ++i) r.placements.push_back(plate(i % 2, 10.0 + 210.0 * (i / 2), 10.0));
    return r;
}

// A run's worth of shared state: history with mutations and shuffles, saved
// solutions, a shown layout; and a drawing with every kind of entity, the
// pointer over the canvas on a snap point.
void fill_state() {
    app::GuiState& state = app::gui_state();
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        state.iteration_history.clear();
        for (int i = 1; i <= 200; ++i) {
            plv::IterationStats s;
            s.iteration = i;
            // Every third iteration has an iteration best 4000 above the overall best, so the
            // graph draws both lines; for example, at i = 3 the best is 4,997,000 and the
            // iteration best is 5,001,000.
            s.iteration_best_score = 5e6 - 1000.0 * i + (i % 3 == 0 ? 4000.0 : 0.0);
            s.best_score = 5e6 - 1000.0 * i;
            s.improvement = 1000.0 * i;
            s.utilization = 0.5;
            // The shuffle marker falls on iterations 17, 34 and so on, and the second candidate is
            // flagged on every fifth iteration.
            s.best_from_shuffle = i % 17 == 0;
            s.candidates = {{5.1e6, false}, {5.2e6, i % 5 == 0}};
            state.iteration_history.push_back(s);
        }
        state.saved_solutions.clear();
        for (int i = 0; i < 12; ++i) {
            app::SavedSolution saved;
            saved.iteration = i + 1;
            saved.occupied_area = 5e6 - i;
            saved.layout = layout(4);
            state.saved_solutions.push_back(saved);
        }
        state.shown_result = layout(8);
        state.has_result = true;
        state.live_stats.iteration = 200;
        state.live_stats.improvement = 2e5;
        // Called under the lock after shown_result has changed, just as next_frame does for each
        // frame.
        app::note_display_change(state);
    }
    app::EditorState& editor = app::editor_state();
    editor = app::EditorState{};
    app::EditorEntity line;
    line.kind = app::EntityKind::line;
    line.p0 = {0, 0};
    line.p1 = {300, 200};
    // Each entity after the line starts as a copy of it, with p0 at the origin and p1 at (300,
    // 200), and changes only its kind and the fields that kind uses.
    app::EditorEntity text = line;
    text.kind = app::EntityKind::text;
    text.text = "Chapa 2.5";
    text.font = "Arial";
    text.height = 24;
    app::EditorEntity dimension = line;
    dimension.kind = app::EntityKind::dimension;
    app::EditorEntity circle = line;
    circle.kind = app::EntityKind::circle;
    circle.p1 = {40, 0};
    // The radius dimension is built from the circle, so it keeps the circle's p1 of (40, 0).
    app::EditorEntity radius = circle;
    radius.kind = app::EntityKind::dimension;
    radius.radius = true;
    app::EditorEntity arc = line;
    arc.kind = app::EntityKind::arc;
    arc.p2 = {150, 150};
    app::EditorEntity polyline = line;
    polyline.kind = app::EntityKind::polyline;
    polyline.points = {{0, 0}, {50, 80}, {120, 10}};
    app::EditorEntity rectangle = line;
    rectangle.kind = app::EntityKind::rectangle;
    // Eight entities, one of each kind built above; selection 1 is the text entity.
    editor.entities = {line, text, dimension, circle, radius, arc, polyline, rectangle};
    editor.selection = 1;
    editor.hover_valid = true;
    editor.hover_screen = {800, 400};
    editor.hover_point = {100, 100};
    editor.object_snap_hit = true;
}

// A new layout on display, as every frame of a run brings.
void next_frame(int k) {
    app::GuiState& state = app::gui_state();
    std::lock_guard<std::mutex> lock(state.state_mutex);
    // The copy count cycles from 6 to 9 (k = 0 gives 6, k = 5 gives 7), so each paint draws a
    // different layout.
    state.shown_result = layout(6 + k % 4);
    state.live_stats.iteration = 200 + k;
    app::note_display_change(state);
}

void repaint(HWND window) {
    // RDW_UPDATENOW paints the window and all its children before the call returns; pump_messages
    // then handles any messages the paint posted.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    window_test::pump_messages();
}

class ObjectCounts : public window_test::MainWindowTest {
protected:
    // The state is filled and the part handlers are installed before the windows are created, so
    // the graph and tree procedures read from the hooks are already set, and the first paint sees
    // the full state.
    void SetUp() override {
        app::frame_hooks() = app::FrameHooks{};
        app::install_part_handlers(app::frame_hooks());
        fill_state();
        ASSERT_NE(create_main_window(), nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        // The side windows with the program's own procedures.
        HINSTANCE instance = GetModuleHandleA(nullptr);
        graph_ = side_window(instance, "ObjectCountsGraph", app::frame_hooks().graph_window_proc, 0);
        tree_ = side_window(instance, "ObjectCountsTree", app::frame_hooks().tree_window_proc,
                            WS_VSCROLL | WS_HSCROLL);
        ASSERT_NE(graph_, nullptr);
        ASSERT_NE(tree_, nullptr);
        pump();
    }
    void TearDown() override {
        if (graph_ != nullptr) DestroyWindow(graph_);
        if (tree_ != nullptr) DestroyWindow(tree_);
        close_main_window();
        // Resets the editor state that fill_state filled.
        app::editor_state() = app::EditorState{};
    }

    static HWND side_window(HINSTANCE instance, const char* name, WNDPROC proc, DWORD style) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = name;
        RegisterClassA(&wc);
        // Both side windows get the same 600 x 800 size; the tree also gets scroll bars so that
        // painting them is counted.
        HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, name, name, WS_OVERLAPPEDWINDOW | style, 0, 0, 600, 800,
                                      nullptr, nullptr, instance, nullptr);
        if (window != nullptr) ShowWindow(window, SW_SHOWNORMAL);
        return window;
    }

    HWND graph_ = nullptr;
    HWND tree_ = nullptr;
};

// Checks the counters themselves: creating one pen and one child window raises each count by
// exactly one, and destroying them brings both counts back.
TEST_F(ObjectCounts, CountsSeeAnObjectComeAndGo) {
    const long gdi = app::gdi_object_count();
    const long user = app::user_object_count();
    ASSERT_GT(gdi, 0);
    ASSERT_GT(user, 0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, window_, nullptr, nullptr, nullptr);
    EXPECT_EQ(app::gdi_object_count(), gdi + 1);
    EXPECT_EQ(app::user_object_count(), user + 1);
    DeleteObject(pen);
    DestroyWindow(window);
    EXPECT_EQ(app::gdi_object_count(), gdi);
    EXPECT_EQ(app::user_object_count(), user);
}

TEST_F(ObjectCounts, HundredsOfPaintsOfEveryViewHoldNoObject) {
    const RECT client{0, 0, 1400, 1000};
    // An offscreen DIB of the canvas size, for the two painters that draw straight onto a DC.
    gdi_test::DibSection dib(1400, 1000);
    ASSERT_TRUE(dib.ok());
    HWND list = control(app::IDC_SOLUTIONS_LIST);
    ASSERT_NE(list, nullptr);
    struct View {
        const char* name;
        std::function<void()> paint;
    };
    const View views[] = {
        {"canvas", [&] { app::paint_canvas(dib.dc(), client); }},
        {"panel", [&] { app::paint_control_panel(window_, dib.dc()); }},
        {"main window", [&] { repaint(window_); }},
        {"graph", [&] { repaint(graph_); }},
        {"tree", [&] { repaint(tree_); }},
        {"saved-solutions list", [&] {
             // The list is rebuilt from saved_solutions before each repaint, so its own items are
             // also made and released on every paint.
             app::refresh_saved_solutions_list();
             repaint(list);
         }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        // What a view keeps for its life (the canvas's back layer) is made
        // by its first paint.
        view.paint();
        // The baseline is taken after the first paint, so only objects held beyond a single paint
        // raise the final count.
        const long gdi = app::gdi_object_count();
        const long user = app::user_object_count();
        for (int k = 0; k < kPaints; ++k) {
            // Changes the shown layout before each paint, as happens during a run.
            next_frame(k);
            view.paint();
        }
        EXPECT_EQ(app::gdi_object_count(), gdi);
        EXPECT_EQ(app::user_object_count(), user);
    }
}

}  // namespace
