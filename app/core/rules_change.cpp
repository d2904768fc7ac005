#include "app/core/rules_change.hpp"

#include "engine/layout_rules.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace app {

void take_up_new_rules(RunContext& context, const std::vector<plv::Part>& parts,
                       const plv::IterativeNestingOptions& options, const plv::NestingResult& best) {
    if (plv::layout_keeps_rules(best, parts, options)) return;
    context.log(kBestGivenUpLine);
    GuiState& state = context.state;
    // The list is checked outside the lock; only this thread adds to it,
    // and a preview start, which empties it, wins.
    std::vector<SavedSolution> saved;
    std::int32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        saved = std::exchange(state.saved_solutions, {});
        generation = state.preview_generation.load();
    }
    std::erase_if(saved, [&](const SavedSolution& s) { return !plv::layout_keeps_rules(s.layout, parts, options); });
    std::lock_guard<std::mutex> lock(state.state_mutex);
    if (state.preview_generation.load() == generation) state.saved_solutions = std::move(saved);
}

}  // namespace app
