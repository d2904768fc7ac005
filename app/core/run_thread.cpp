#include "app/core/run_thread.hpp"

#include "app/core/drawing_to_parts.hpp"
#include "app/core/job_fit.hpp"
#include "app/core/parts_loading.hpp"
#include "app/core/rules_change.hpp"
#include "app/core/run_summary.hpp"
#include "engine/iterative_search.hpp"
#include "engine/layout_rules.hpp"

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace app {

namespace {

void publish_failure(GuiState& state, const std::string& what) {
    std::string message = "Error: " + what + "\r\n";
    std::lock_guard<std::mutex> lock(state.state_mutex);
    state.run_message = std::move(message);
    state.run_succeeded = false;
}

// The GPU route places a copy on the CPU when the device's evaluation of it
// fails, and the run goes on. The summary names the solver chosen, so the
// first failure of the run is logged, once.
class GpuFallbackNotice {
public:
    GpuFallbackNotice(const RunSettings& settings, RunContext& context)
        : context_(context),
          watching_(context.gpu != nullptr && (settings.options.solver == plv::Solver::gpu ||
                                               settings.options.solver == plv::Solver::dual_gpu)),
          before_(watching_ ? context.gpu->failed_evaluations() : 0) {}

    void check() {
        if (!watching_ || context_.gpu->failed_evaluations() == before_) return;
        watching_ = false;
        context_.log("Aviso: la GPU fallo al evaluar posiciones; esas piezas se ubican con la CPU.\r\n");
    }

private:
    RunContext& context_;
    bool watching_;
    std::uint64_t before_;
};

}  // namespace

void run_thread_body(RunSettings& settings, RunContext& context, const PartsLoader& load,
                     ResultViews* previous) {
    GuiState& state = context.state;
    // A start that fails before its search gives back what was on screen.
    bool searching = false;
    const auto fail = [&](const std::string& what) {
        if (!searching && previous != nullptr) {
            const std::string note = give_back_result_views(state, std::move(*previous));
            if (!note.empty()) context.log(note);
        }
        publish_failure(state, what);
    };
    try {
        std::vector<FileLoadNote> notes;
        std::vector<plv::Part> parts = load ? load(settings) : load_selected_parts_parallel(settings, &notes);
        // Said before anything else can fail, since it may be why nothing loaded.
        const std::string said = load_notes_text(notes, settings.input_scale);
        if (!said.empty()) context.log(said);
        const std::vector<plv::Part> drawn = editor_entities_to_parts(settings.drawing);
        parts.insert(parts.end(), drawn.begin(), drawn.end());
        if (parts.empty()) throw std::runtime_error("No se encontraron perfiles cerrados.");
        if (!drawn.empty())
            context.log("Piezas dibujadas agregadas al nesting: " + std::to_string(drawn.size()) + "\r\n");
        // The search would run for nothing.
        if (!log_parts_fitting_no_sheet(parts, settings.sheet, settings.options, context.log))
            throw std::runtime_error(nothing_fits_text(settings.sheet));
        if (previous != nullptr) *previous = ResultViews{};
        searching = true;

        GpuFallbackNotice gpu_fallback(settings, context);
        const plv::ProgressCallback progress = [&settings, &context, &parts, &gpu_fallback](
                                                   const plv::IterationStats& stats,
                                                   const plv::NestingResult& iteration_best,
                                                   const plv::NestingResult& best) -> plv::ProgressAnswer {
            gpu_fallback.check();
            const plv::PlacementRules rules = plv::placement_rules(settings.options);
            const bool go_on = run_progress(settings, context, stats, iteration_best, best);
            if (go_on && plv::placement_rules(settings.options) != rules)
                return take_up_new_rules(context, parts, settings.sheet, rules, settings.options, best);
            return go_on;
        };
        plv::IterativeNestingResult result =
            plv::nest_parts_iterative(settings.sheet, parts, settings.options, progress);
        gpu_fallback.check();

        std::string summary =
            run_summary_text(state.stop_requested.load(), settings, parts.size(), drawn.size(), result);
        // The progress callback has given the window every record, unless a
        // preview start emptied its history meanwhile. Only then is the
        // final history built, and outside the lock: the window's frame
        // waits on that lock.
        bool complete = false;
        {
            std::lock_guard<std::mutex> lock(state.state_mutex);
            complete = state.iteration_history.holds(result.history);
        }
        IterationHistory rebuilt;
        if (!complete) rebuilt = result.history;
        std::lock_guard<std::mutex> lock(state.state_mutex);
        if (!complete) {
            state.iteration_history.replace_with(std::move(rebuilt));
        } else if (!state.iteration_history.holds(result.history)) {
            state.iteration_history = result.history;  // emptied since the look above
        }
        state.selected_solution = -1;
        state.shown_result = std::move(result.result);
        state.has_result = true;
        note_display_change(state);
        state.run_message = std::move(summary);
        state.run_succeeded = true;
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        // A detached thread must not let anything escape.
        fail("unknown failure");
    }
    context.poster.post(WM_RUN_FINISHED);
}

}  // namespace app
