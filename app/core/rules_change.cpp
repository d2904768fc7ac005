#include "app/core/rules_change.hpp"

#include "app/core/job_fit.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <utility>

namespace app {

namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool same_ring(const geom::Ring& a, const geom::Ring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_bits(a[i].x, b[i].x) || !same_bits(a[i].y, b[i].y)) return false;
    }
    return true;
}

}  // namespace

bool same_placements(const plv::NestingResult& a, const plv::NestingResult& b) {
    if (a.placements.size() != b.placements.size()) return false;
    for (std::size_t i = 0; i < a.placements.size(); ++i) {
        const plv::Placement& p = a.placements[i];
        const plv::Placement& q = b.placements[i];
        if (p.sheet_index != q.sheet_index || !same_bits(p.angle, q.angle) || p.part_name != q.part_name ||
            p.source != q.source || p.shape.holes.size() != q.shape.holes.size() ||
            !same_ring(p.shape.outer, q.shape.outer)) {
            return false;
        }
        for (std::size_t h = 0; h < p.shape.holes.size(); ++h) {
            if (!same_ring(p.shape.holes[h], q.shape.holes[h])) return false;
        }
    }
    return true;
}

plv::ProgressAnswer take_up_new_rules(RunContext& context, const std::vector<plv::Part>& parts,
                                      const plv::Sheet& sheet, const plv::PlacementRules& before,
                                      const plv::IterativeNestingOptions& options,
                                      const plv::NestingResult& best) {
    plv::IterativeNestingOptions earlier = options;
    earlier.spacing = before.spacing;
    earlier.rotations = before.rotations;
    if (!log_parts_no_longer_fitting(parts, sheet, earlier, options, context.log)) {
        // Nothing could be placed any more: the run ends as a stop ends it,
        // with what was found before.
        context.log(nothing_fits_any_more_line(sheet));
        return false;
    }

    GuiState& state = context.state;
    // The list is judged outside the lock; only this thread adds to it, and
    // a preview start, which empties it, wins.
    std::vector<SavedSolution> saved;
    std::int32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        saved = std::exchange(state.saved_solutions, {});
        generation = state.preview_generation.load();
    }
    // Each layout once: a saved copy of the best takes the best's verdict.
    std::vector<const plv::NestingResult*> layouts{&best};
    for (const SavedSolution& s : saved) layouts.push_back(same_placements(s.layout, best) ? nullptr : &s.layout);
    const std::vector<bool> keeps =
        plv::layouts_keep_rules(layouts, parts, options, std::max(context.hardware_threads, 1u));
    const bool best_keeps = keeps[0];
    std::vector<SavedSolution> kept;
    kept.reserve(saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (layouts[i + 1] == nullptr ? best_keeps : keeps[i + 1]) kept.push_back(std::move(saved[i]));
    }
    if (!best_keeps) context.log(kBestGivenUpLine);
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        if (state.preview_generation.load() == generation) state.saved_solutions = std::move(kept);
    }
    // The list box shows the list as it is now.
    post_progress(context);
    return plv::ProgressAnswer(true, best_keeps ? plv::ProgressAnswer::Best::keeps_rules
                                                : plv::ProgressAnswer::Best::breaks_rules);
}

}  // namespace app
