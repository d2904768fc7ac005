/*
 * Drives run_thread_body on the calling thread through RunHarness, which supplies the shared GUI
 * state, a message poster, a log and a settings panel. Each test builds RunSettings, usually
 * small_run plus fixture DXF files, and may preset state or panel text or swap in hooks such as
 * sleep, the GPU probe or a part loader. It then inspects, under state_mutex, what the run
 * published: posted messages, run_succeeded, run_message, the shown result and its views, and the
 * log. Cases cover success, drawn parts, load and setup failures, stop and pause, GPU evaluation
 * failures, history handling and giving back an earlier result.
 */
#include "app/core/run_thread.hpp"

#include "app/core/result_views.hpp"
#include "app/core/run_summary.hpp"
#include "app_core/run_panel_source.hpp"
#include "app_core/run_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using namespace app;
using namespace std::chrono_literals;
using runtest::RunHarness;

// Keeps runs quick. Three iterations fix how many progress posts and history records the tests
// count.
RunSettings small_run() {
    RunSettings s;
    s.options.iterations = 3;
    s.options.population = 3;
    s.options.threads = 2;
    s.options.spacing = 2;
    s.load_threads = 2;
    return s;
}

// Fixture files live under the directory named by PLV_TEST_DATA_DIR.
std::string fixture(const char* name) { return std::string(PLV_TEST_DATA_DIR) + "/" + name; }

// Requires the CRLF terminator, so a report line that only begins with the wanted text does not
// match.
bool has_line(const std::string& text, const std::string& line) {
    return text.find(line + "\r\n") != std::string::npos;
}

TEST(RunThread, FinishedRunPublishesLayoutAndSummary) {
    RunHarness h;
    RunSettings s = small_run();
    s.files = {{fixture("dns__20x20outer10x10hole.dxf"), 4}, {fixture("plate_circle_holes.dxf"), 2}};
    run_thread_body(s, h.context);
    const std::vector<unsigned> posted = h.drain();
    ASSERT_FALSE(posted.empty());
    // One progress post per iteration (3) and exactly one WM_RUN_FINISHED, posted last.
    EXPECT_EQ(posted.back(), WM_RUN_FINISHED);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), WM_RUN_FINISHED), 1);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), WM_RUN_PROGRESS), 3);

    std::lock_guard<std::mutex> lock(h.state.state_mutex);
    EXPECT_TRUE(h.state.run_succeeded);
    const std::string& m = h.state.run_message;
    EXPECT_EQ(m.rfind("Listo.\r\n", 0), 0u) << m;
    EXPECT_TRUE(has_line(m, "Archivos DXF elegidos: 2")) << m;
    EXPECT_TRUE(has_line(m, "Perfiles cargados: 2")) << m;
    EXPECT_TRUE(has_line(m, "Piezas dibujadas usadas: 0")) << m;
    // 4 copies of one file plus 2 of the other give 6 placements on one sheet, from only 2 loaded
    // profiles.
    EXPECT_TRUE(has_line(m, "Piezas ubicadas: 6")) << m;
    EXPECT_TRUE(has_line(m, "Chapas usadas: 1")) << m;
    EXPECT_TRUE(has_line(m, "Iteraciones ejecutadas: 3")) << m;
    EXPECT_TRUE(has_line(m, "Poblacion GA: 3")) << m;
    EXPECT_TRUE(has_line(m, "Solver: cpu")) << m;
    EXPECT_TRUE(h.state.has_result);
    EXPECT_EQ(h.state.shown_result.placements.size(), 6u);
    // Three progress layouts and the final one, each noted for the painters.
    EXPECT_EQ(h.state.display_generation, 4u);
    EXPECT_EQ(h.state.iteration_history.size(), 3u);
    EXPECT_FALSE(h.state.saved_solutions.empty());
    // No saved solution is selected after a fresh run, and the empty log shows no warning was
    // raised.
    EXPECT_EQ(h.state.selected_solution, -1);
    EXPECT_TRUE(h.log.empty());
}

TEST(RunThread, DrawnPartsJoinTheRun) {
    RunHarness h;
    RunSettings s = small_run();
    // A 100 x 50 rectangle drawn in the editor becomes the only part of a run with no files. Its
    // addition is the single log line.
    EditorEntity rect;
    rect.kind = EntityKind::rectangle;
    rect.p0 = {0, 0};
    rect.p1 = {100, 50};
    s.drawing = {rect};
    run_thread_body(s, h.context);
    ASSERT_EQ(h.log.size(), 1u);
    EXPECT_EQ(h.log[0], "Piezas dibujadas agregadas al nesting: 1\r\n");
    std::lock_guard<std::mutex> lock(h.state.state_mutex);
    ASSERT_TRUE(h.state.run_succeeded) << h.state.run_message;
    EXPECT_TRUE(has_line(h.state.run_message, "Archivos DXF elegidos: 0"));
    EXPECT_TRUE(has_line(h.state.run_message, "Perfiles cargados: 1"));
    EXPECT_TRUE(has_line(h.state.run_message, "Piezas dibujadas usadas: 1"));
    EXPECT_TRUE(has_line(h.state.run_message, "Piezas ubicadas: 1"));
}

TEST(RunThread, FailuresLeaveOnlyTheErrorText) {
    struct Case {
        const char* what;
        void (*setup)(RunSettings&);
        std::string message;
    };
    const Case cases[] = {
        {"no closed outline",
         [](RunSettings& s) { s.files = {{fixture("dxfp__arc1.dxf"), 1}}; },
         "Error: No se encontraron perfiles cerrados.\r\n"},
        {"sheet width 0",
         [](RunSettings& s) {
             s.files = {{fixture("dns__Donut.dxf"), 1}};
             s.sheet.width = 0;
         },
         "Error: Sheet dimensions must be greater than zero.\r\n"},
        {"missing file",
         [](RunSettings& s) { s.files = {{fixture("gone.dxf"), 1}}; },
         "Error: DXF input not found: " + fixture("gone.dxf") + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunHarness h;
        // Presetting width 111 lets the test see that a failed run leaves the shown result
        // untouched.
        h.state.shown_result.sheet = {111, 222};
        RunSettings s = small_run();
        c.setup(s);
        run_thread_body(s, h.context);
        // A failure posts only the finish message, with no progress posts.
        EXPECT_EQ(h.drain(), std::vector<unsigned>{WM_RUN_FINISHED});
        std::lock_guard<std::mutex> lock(h.state.state_mutex);
        EXPECT_FALSE(h.state.run_succeeded);
        EXPECT_EQ(h.state.run_message, c.message);
        EXPECT_EQ(h.state.shown_result.sheet.width, 111);
        EXPECT_FALSE(h.state.has_result);
    }
}

TEST(RunThread, NonStandardFailureIsCaughtToo) {
    RunHarness h;
    RunSettings s = small_run();
    // The third argument replaces part loading. Throwing an int, not an exception object, still
    // ends as a failed run with an "Error: " message.
    run_thread_body(s, h.context, [](const RunSettings&) -> std::vector<plv::Part> { throw 42; });
    EXPECT_EQ(h.drain(), std::vector<unsigned>{WM_RUN_FINISHED});
    EXPECT_FALSE(h.state.run_succeeded);
    EXPECT_EQ(h.state.run_message.rfind("Error: ", 0), 0u);
}

TEST(RunThread, StopInTheFirstIterationStillSummarises) {
    RunHarness h;
    RunSettings s = small_run();
    s.options.iterations = 1000;
    s.files = {{fixture("dns__20x20outer10x10hole.dxf"), 3}};
    // The stop is requested before the run starts, yet one iteration completes, so the summary has
    // a layout with all 3 copies and reports being stopped.
    h.state.stop_requested = true;
    run_thread_body(s, h.context);
    std::lock_guard<std::mutex> lock(h.state.state_mutex);
    ASSERT_TRUE(h.state.run_succeeded) << h.state.run_message;
    EXPECT_EQ(h.state.run_message.rfind("Detenido por usuario.\r\n", 0), 0u);
    EXPECT_TRUE(has_line(h.state.run_message, "Iteraciones ejecutadas: 1"));
    EXPECT_EQ(h.state.shown_result.placements.size(), 3u);
}

TEST(RunThread, PauseEditsShowInTheSummary) {
    RunHarness h;
    RunSettings s = small_run();
    s.files = {{fixture("dns__20x20outer10x10hole.dxf"), 3}};
    h.state.pause_requested = true;
    h.panel.set_text(IDC_POPULATION, "5");
    h.panel.set_text(IDC_MUTATION_PERCENT, "33");
    int sleeps = 0;
    // The sleep hook replaces real waiting and lifts the pause on its second call. The resume then
    // re-reads the panel: population 5 and mutation 33 override small_run's values, and the cores
    // line also differs from small_run's 2.
    h.context.sleep = [&](std::chrono::milliseconds) {
        if (++sleeps == 2) h.state.pause_requested = false;
    };
    run_thread_body(s, h.context);
    std::lock_guard<std::mutex> lock(h.state.state_mutex);
    ASSERT_TRUE(h.state.run_succeeded) << h.state.run_message;
    EXPECT_TRUE(has_line(h.state.run_message, "Poblacion GA: 5"));
    EXPECT_TRUE(has_line(h.state.run_message, "Mutation rate: 33%"));
    EXPECT_TRUE(has_line(h.state.run_message, "CPU cores usados: 3"));
}

// The accelerator's count of failed evaluations as the run sees it, one
// answer per look: the first is taken before the search, then one after
// each iteration and one at the end.
class ScriptedGpu : public GpuProbe {
public:
    explicit ScriptedGpu(std::vector<std::uint64_t> answers) : answers_(std::move(answers)) {}
    bool initialize() override { return true; }
    std::vector<GpuDeviceInfo> devices() override { return {}; }
    std::uint64_t failed_evaluations() override {
        // Answers past the end repeat the last one, so {5, 6} reads 6 on every later look.
        const std::size_t i = std::min(looks_++, answers_.size() - 1);
        return answers_[i];
    }
    std::size_t looks() const { return looks_; }

private:
    std::vector<std::uint64_t> answers_;
    std::size_t looks_ = 0;
};

// The GPU route goes on on the CPU when an evaluation fails; the summary
// still names the solver chosen, so the run says it once.
TEST(RunThread, FailedGpuEvaluationsAreLoggedOncePerRun) {
    const std::string line = "Aviso: la GPU fallo al evaluar posiciones; esas piezas se ubican con la CPU.\r\n";
    struct Case {
        const char* what;
        std::int32_t solver;
        std::vector<std::uint64_t> counts;
        bool logged;
    };
    // A case logs when a later count exceeds the first. cpu and random never log even though their
    // scripted count rises.
    const Case cases[] = {
        {"no failure", plv::Solver::gpu, {5, 5, 5, 5, 5}, false},
        {"in the first iteration", plv::Solver::gpu, {5, 6}, true},
        {"in every iteration", plv::Solver::gpu, {5, 6, 7, 8, 9}, true},
        {"only in the last", plv::Solver::gpu, {5, 5, 5, 5, 6}, true},
        {"dual-gpu", plv::Solver::dual_gpu, {0, 0, 1}, true},
        {"cpu never uses the device", plv::Solver::cpu, {5, 6}, false},
        {"random neither", plv::Solver::random, {5, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunHarness h;
        ScriptedGpu gpu(c.counts);
        h.context.gpu = &gpu;
        RunSettings s = small_run();
        s.solver = c.solver;
        s.options.solver = c.solver;
        s.files = {{fixture("dns__20x20outer10x10hole.dxf"), 3}};
        run_thread_body(s, h.context);
        std::lock_guard<std::mutex> lock(h.state.state_mutex);
        ASSERT_TRUE(h.state.run_succeeded) << h.state.run_message;
        EXPECT_EQ(std::count(h.log.begin(), h.log.end(), line), c.logged ? 1 : 0);
        // The size check also shows that no other line reaches the log.
        EXPECT_EQ(h.log.size(), c.logged ? 1u : 0u);
        // The summary names the solver from the settings, gpu or dual-gpu, even when evaluations
        // fell back to the CPU.
        EXPECT_TRUE(has_line(h.state.run_message, "Solver: " + solver_name(c.solver)));
    }
}

// At the end the views must show the run's whole history. The window's
// history already holds every record, so it is kept as it is (no rebuild:
// the frame tick waits on the lock); when a preview start emptied it during
// the run, the whole history comes back.
TEST(RunThread, FinalHistoryIsTheWholeRunWithoutARebuildWhenNothingWasLost) {
    struct ClearingPoster : MessagePoster {
        GuiState* state = nullptr;
        int clear_at = 0;  // progress post that empties the history, 0 none
        int progress = 0;
        bool post(unsigned message) override {
            // ++progress starts at 1, so clear_at 0 never matches and the history is left alone.
            if (message == WM_RUN_PROGRESS && ++progress == clear_at) {
                std::lock_guard<std::mutex> lock(state->state_mutex);
                state->iteration_history.clear();
            }
            return true;
        }
    };
    for (const int clear_at : {0, 2}) {
        SCOPED_TRACE(clear_at);
        RunHarness h;
        ClearingPoster poster;
        poster.state = &h.state;
        poster.clear_at = clear_at;
        // Built by hand so this poster replaces the harness's own. Its log callback discards every
        // line.
        RunContext context{h.state, poster, [](const std::string&) {}, h.panel, 4, nullptr, nullptr};
        RunSettings s = small_run();
        s.files = {{fixture("dns__20x20outer10x10hole.dxf"), 3}};
        run_thread_body(s, context);
        std::lock_guard<std::mutex> lock(h.state.state_mutex);
        ASSERT_TRUE(h.state.run_succeeded) << h.state.run_message;
        const IterationHistory& history = h.state.iteration_history;
        // Whether or not the history was emptied mid-run, the end leaves three records numbered 1
        // to 3, each with two candidates under small_run.
        ASSERT_EQ(history.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(history.iteration(i), static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(history.candidate_count(i), 2u);
        }
        // Cleared once by the preview start, replaced once by the end.
        EXPECT_EQ(history.generation(), clear_at == 0 ? 0u : 2u);
    }
}

// A start that fails before its search gives back the last result with its
// views; the log says the layout on screen, which "Guardar" writes, is that
// earlier one, on its own sheet, as the panel may name another by now.
TEST(RunThread, AStartThatFailsBeforeTheSearchGivesBackTheLastResult) {
    const std::string note =
        "Se sigue viendo el resultado anterior, en chapa de 200 x 150 mm; Guardar exporta ese resultado.\r\n";
    enum class Start { missing_file, no_outline, refused_sheet, nothing_fits, odd_failure, failure_when_paused };
    struct Case {
        const char* what;
        Start start;
        bool had_result;       // a result was shown, not only a preview
        bool preview_started;  // a preview load began while the run started
        bool views_back;
    };
    const Case cases[] = {
        {"job file deleted since it was added", Start::missing_file, true, false, true},
        {"no closed outline", Start::no_outline, true, false, true},
        {"a sheet the engine refuses", Start::refused_sheet, true, false, true},
        {"nothing fits", Start::nothing_fits, true, false, true},
        {"a failure that is no exception", Start::odd_failure, true, false, true},
        {"a preview started meanwhile", Start::missing_file, true, true, false},
        {"only a preview was shown", Start::missing_file, false, false, true},
        {"a failure once the search has begun", Start::failure_when_paused, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunHarness h;
        ResultViews previous;
        {
            std::lock_guard<std::mutex> lock(h.state.state_mutex);
            h.state.shown_result.sheet = {200, 150};
            h.state.shown_result.placements.resize(3);
            h.state.has_result = c.had_result;
            h.state.saved_solutions.resize(2);
            h.state.selected_solution = 1;
            h.state.live_stats.iteration = 17;
            plv::IterationStats stats;
            stats.iteration = 17;
            h.state.iteration_history.push_back(stats);
            // previous holds the views taken from the preset state under the lock. Passing it as
            // the fourth argument lets the run give them back when it fails before its search.
            previous = take_result_views(h.state);
        }
        // Bumping preview_generation stands for a preview load starting during the start. In that
        // case the earlier views are not restored.
        if (c.preview_started) h.state.preview_generation.fetch_add(1);
        RunSettings s = small_run();
        // The 50 x 50 sheet differs from the 200 x 150 of the shown result, so the note must name
        // the earlier sheet rather than the panel's.
        s.sheet = {50, 50};
        s.files = {{fixture("dns__20x20outer10x10hole.dxf"), 2}};
        PartsLoader load;
        switch (c.start) {
            case Start::missing_file: s.files = {{fixture("gone.dxf"), 1}}; break;
            case Start::no_outline: s.files = {{fixture("dxfp__arc1.dxf"), 1}}; break;
            case Start::refused_sheet: s.sheet.width = 0; break;
            case Start::nothing_fits: s.sheet = {10, 10}; break;
            case Start::odd_failure:
                load = [](const RunSettings&) -> std::vector<plv::Part> { throw 42; };
                break;
            case Start::failure_when_paused:
                // The first iteration is shown, then the resume brings a
                // spacing the engine refuses.
                h.state.pause_requested = true;
                // The -5 spacing is read only at the resume, so the failure comes after one shown
                // iteration.
                h.panel.set_text(IDC_SPACING, "-5");
                h.context.sleep = [&h](std::chrono::milliseconds) { h.state.pause_requested = false; };
                break;
        }
        run_thread_body(s, h.context, load, &previous);

        // The note appears only when the views come back and a real result was shown. A
        // preview-only state gets its views back silently.
        EXPECT_EQ(std::count(h.log.begin(), h.log.end(), note), c.views_back && c.had_result ? 1 : 0);
        std::lock_guard<std::mutex> lock(h.state.state_mutex);
        EXPECT_FALSE(h.state.run_succeeded);
        EXPECT_EQ(h.state.run_message.rfind("Error: ", 0), 0u) << h.state.run_message;
        // Restored views bring back the preset (earlier has_result, 2 saved, selection 1,
        // iteration 17). A failure after the search began keeps its own first iteration (1 saved,
        // iteration 1, no selection). A preview started meanwhile leaves everything empty.
        EXPECT_EQ(h.state.has_result, c.views_back ? c.had_result : c.start == Start::failure_when_paused);
        EXPECT_EQ(h.state.saved_solutions.size(), c.views_back ? 2u : c.start == Start::failure_when_paused ? 1u : 0u);
        EXPECT_EQ(h.state.selected_solution, c.views_back ? 1 : -1);
        EXPECT_EQ(h.state.live_stats.iteration, c.views_back ? 17 : c.start == Start::failure_when_paused ? 1 : 0);
        const bool history = c.views_back || c.start == Start::failure_when_paused;
        EXPECT_EQ(h.state.iteration_history.size(), history ? 1u : 0u);
        if (history && h.state.iteration_history.size() == 1) {
            EXPECT_EQ(h.state.iteration_history.iteration(0), c.views_back ? 17 : 1);
        }
        // Only the failure after the search began replaces the shown layout. Every other case
        // keeps the 200 x 150 result with its 3 placements.
        if (c.start != Start::failure_when_paused) {
            EXPECT_EQ(h.state.shown_result.sheet.width, 200);
            EXPECT_EQ(h.state.shown_result.placements.size(), 3u);
        }
    }
}

}  // namespace

// What loading found is logged when the run starts, before the search and
// before a failure for want of parts.
TEST(RunThread, LoadNotesAreLoggedFirst) {
    // Both load notes arrive as a single log entry, written before the failure for lack of closed
    // profiles sets run_message. The second note reports the 3 requested copies that are dropped.
    RunHarness h;
    RunSettings s = small_run();
    s.files = {{fixture("dxfp__polylines.dxf"), 3}};
    run_thread_body(s, h.context);
    ASSERT_EQ(h.log.size(), 1u);
    EXPECT_EQ(h.log[0], "Aviso: " + fixture("dxfp__polylines.dxf") + ": geometria no leida: POLYLINE 12\r\n" +
                            "Aviso: " + fixture("dxfp__polylines.dxf") +
                            ": no dio ninguna pieza cerrada; sus 3 copias pedidas no se anidan.\r\n");
    std::lock_guard<std::mutex> lock(h.state.state_mutex);
    EXPECT_EQ(h.state.run_message, "Error: No se encontraron perfiles cerrados.\r\n");
}
