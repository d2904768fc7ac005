#pragma once

// The views of the last result that a run start empties (history, saved
// solutions, selection, status figures, the shown-result flag), kept aside
// so that a start that fails because nothing of its job fits can put them
// back: such a start should cost the user nothing already on screen.

#include "app/core/gui_state.hpp"

#include <cstdint>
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
// started since, which emptied them for a new job.
void restore_result_views(GuiState& state, ResultViews&& views);

}  // namespace app
