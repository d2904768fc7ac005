/*
 * Moves the views that a run start empties out of GuiState and later back. They are restored only
 * if no preview load began in between, which is judged by the preview_generation recorded when
 * they were taken.
 */
#include "app/core/result_views.hpp"

#include "app/core/job_fit.hpp"

#include <mutex>
#include <utility>

namespace app {

ResultViews take_result_views(GuiState& state) {
    ResultViews views;
    views.iteration_history = std::move(state.iteration_history);
    // A moved-from vector is only valid, not known to be empty; clear makes it empty.
    state.iteration_history.clear();
    views.saved_solutions = std::exchange(state.saved_solutions, {});
    views.selected_solution = std::exchange(state.selected_solution, -1);
    views.live_stats = std::exchange(state.live_stats, LiveStats{});
    views.has_result = std::exchange(state.has_result, false);
    views.preview_generation = state.preview_generation.load();
    note_display_change(state);
    return views;
}

bool restore_result_views(GuiState& state, ResultViews&& views) {
    if (state.preview_generation.load() != views.preview_generation) return false;
    state.iteration_history = std::move(views.iteration_history);
    state.saved_solutions = std::move(views.saved_solutions);
    state.selected_solution = views.selected_solution;
    state.live_stats = views.live_stats;
    state.has_result = views.has_result;
    note_display_change(state);
    return true;
}

std::string give_back_result_views(GuiState& state, ResultViews&& views) {
    plv::Sheet sheet;
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        // Nothing is said when the views did not come back or no result was on show. The sheet is
        // copied under the lock and the line is built after it.
        if (!restore_result_views(state, std::move(views)) || !state.has_result) return {};
        sheet = state.shown_result.sheet;
    }
    return "Se sigue viendo el resultado anterior, en chapa de " + sheet_size(sheet) +
           "; Guardar exporta ese resultado.\r\n";
}

}  // namespace app
