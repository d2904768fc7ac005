#pragma once

// The views of the last result that a run start empties (history, saved
// solutions, selection, status figures, the shown-result flag), kept aside
// so that a start that fails before its search begins can put them back:
// such a start should cost the user nothing already on screen.

#include "app/core/gui_state.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct ResultViews {
    IterationHistory iteration_history;
    std::vector<SavedSolution> saved_solutions;
    std::int32_t selected_solution = -1;
    LiveStats live_stats;
    bool has_result = false;
    std::int32_t preview_generation = 0;  // the preview loads started before
};

// With state_mutex held: moves the views out and leaves them as a run start
// leaves them (empty, nothing selected, has_result false). shown_result
// itself stays.
ResultViews take_result_views(GuiState& state);

// With state_mutex held: puts the views back, unless a preview load has
// started since, which emptied them for a new job. True when they came back.
bool restore_result_views(GuiState& state, ResultViews&& views);

// Takes state_mutex: puts the views back after a start that failed before
// its search, and returns the log line that says the layout on screen, the
// one "Guardar" writes, is still the earlier result on its own sheet ("" when
// no result came back). The panel may name another sheet by now.
std::string give_back_result_views(GuiState& state, ResultViews&& views);

}  // namespace app
