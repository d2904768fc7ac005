/*
 * Builds and scores one candidate of an iterative nesting search. Its random generator is seeded
 * from the candidate number, the iteration and the run seed, so the same three always give the
 * same candidate. The item order starts largest-first in early iterations and is then perturbed by
 * windowed swaps, and from the second iteration also by fixing random rotation angles. Placement
 * gets a per-candidate top_k and position seed. Under compact_area the sheet width is narrowed by
 * a ratio chosen per candidate before place_items_on_sheets runs, and the result is scored by
 * occupied area.
 */
#include "engine/search_detail.hpp"

#include "engine/deterministic.hpp"
#include "engine/sheet_placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>

namespace plv::detail {

namespace {

// Limits v to [lo, hi]; a value that is not a number becomes lo, so the
// counts derived from it stay defined.
double clamp_value(double v, double lo, double hi) {
    if (v > hi) return hi;
    if (v >= lo) return v;
    return lo;
}

// Both bounds are inclusive; windowed_swaps uses this to keep a partner index inside the order.
std::int64_t clamp_index(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

std::int64_t nearest_int(double v) { return static_cast<std::int64_t>(plv::nearest(v)); }

// `count` swaps of a random item with one at most `window` places away.
void windowed_swaps(std::vector<NestingItem>& order, std::int64_t count, std::int64_t window,
                    std::mt19937& g) {
    const auto n = static_cast<std::int64_t>(order.size());
    for (std::int64_t s = 0; s < count; ++s) {
        const std::int64_t i = uniform_int(g, 0, n - 1);
        const std::int64_t d = uniform_int(g, -window, window);
        // A partner past either end is pulled back to that end, so near the ends the partner can
        // be the item itself and that draw swaps nothing.
        const std::int64_t j = clamp_index(i + d, 0, n - 1);
        if (j != i) std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
    }
}

bool angle_in_list(double angle, const std::vector<double>& angles) {
    return std::find(angles.begin(), angles.end(), angle) != angles.end();
}

}  // namespace

// Unsigned arithmetic wraps instead of overflowing. Example: candidate 2, iteration 3 and seed 5
// give 3*1009 + 2*9176 + 5 = 21384.
std::uint32_t candidate_seed(std::int32_t candidate, std::int32_t iteration, std::int32_t seed) {
    return static_cast<std::uint32_t>(iteration) * 1009u +
           static_cast<std::uint32_t>(candidate) * 9176u + static_cast<std::uint32_t>(seed);
}

// Fields not copied keep the defaults of IterativeNestingOptions, and compaction is off for every
// candidate placement.
IterativeNestingOptions placement_options(const IterativeNestingOptions& options) {
    IterativeNestingOptions copy;
    copy.spacing = options.spacing;
    copy.rotations = options.rotations;
    copy.max_sheets = options.max_sheets;
    copy.extra_positions = options.extra_positions;
    copy.optimization = options.optimization;
    copy.opt_ratio = options.opt_ratio;
    copy.top_k = options.top_k;
    copy.position_seed = options.position_seed;
    copy.solver = options.solver;
    copy.compact = false;
    return copy;
}

void sort_largest_first(std::vector<NestingItem>& items) {
    std::vector<std::pair<double, NestingItem>> keyed;
    keyed.reserve(items.size());
    // Each part's area once: the copies of a part share it.
    std::map<const Part*, double> area_of;
    for (const NestingItem& item : items) {
        // try_emplace inserts only on a part's first copy, and fresh tells whether its area still
        // has to be computed.
        const auto [it, fresh] = area_of.try_emplace(item.part, 0.0);
        if (fresh) it->second = part_net_area(*item.part);
        keyed.emplace_back(it->second, item);
    }
    // Sorts by descending net area, so the largest parts come first.
    merge_sort(keyed, [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

CandidateEvaluation evaluate_candidate(std::int32_t candidate, const Sheet& sheet,
                                       const std::vector<NestingItem>& items,
                                       const IterativeNestingOptions& options,
                                       std::int32_t iteration, double width_ratio) {
    // Passes the population from the options, raised to at least 1.
    return evaluate_candidate(candidate, sheet, items, options, iteration, width_ratio,
                              std::max<std::int32_t>(options.population, 1));
}

CandidateEvaluation evaluate_candidate(std::int32_t candidate, const Sheet& sheet,
                                       const std::vector<NestingItem>& items,
                                       const IterativeNestingOptions& options,
                                       std::int32_t iteration, double width_ratio,
                                       std::int32_t population) {
    const std::int32_t N = candidate;
    const std::int32_t k = iteration;
    // Every later random draw comes from g, so the order of the draws below fixes the candidate
    // for a given seed.
    std::mt19937 g(candidate_seed(N, k, options.seed));

    // The elite is judged by the candidate count fixed at the start: a
    // population raised during a pause must not turn the single mutating
    // candidate into an unchanging elite.
    const bool elite = N == 0 && (k == 1 || population >= 2);

    // This is a copy: the caller's items stay as they are, and the candidate's order is returned
    // in eval.order.
    std::vector<NestingItem> order = items;
    // A copy may carry an angle fixed before the rotation list was changed
    // during a pause; it must not keep an angle that is no longer allowed.
    for (NestingItem& item : order) {
        if (item.rotation_fixed && !angle_in_list(item.fixed_angle, options.rotations)) {
            item.rotation_fixed = false;
            item.fixed_angle = 0.0;
        }
    }
    // Only iterations 0 and 1 start from largest-first; later iterations mutate the order as the
    // caller passes it.
    if (k < 2) sort_largest_first(order);

    const auto n = static_cast<std::int64_t>(order.size());
    bool shuffled = false;
    if (!elite && n >= 2) {
        const double u1 = uniform_real(g, 0.0, 100.0);
        // A u1 below the clamped shuffle_percent picks the strong shuffle; otherwise the milder
        // mutation swaps run.
        if (u1 < clamp_value(options.shuffle_percent, 0.0, 100.0)) {
            const double s = clamp_value(options.shuffle_intensity_percent, 0.0, 100.0) / 100.0;
            // Example: n = 50 and intensity 50% give s = 0.5, window = nearest(7) = 7 and swaps =
            // nearest(21.25) = 21. A result under 2 becomes 1, so a shuffle makes at least one
            // swap.
            std::int64_t window = nearest_int((0.2 * s + 0.04) * static_cast<double>(n));
            if (window < 2) window = 1;
            std::int64_t swaps = nearest_int((0.65 * s + 0.1) * static_cast<double>(n));
            if (swaps < 2) swaps = 1;
            windowed_swaps(order, swaps, window, g);
            shuffled = true;
        } else {
            // Example: mutation_percent 10 with n = 50 gives 5 swaps in a window of truncate(7.5)
            // = 7; with n = 10 the window of 1 is raised to 2. Zero swaps leave the order
            // unchanged.
            const std::int64_t swaps = nearest_int(
                clamp_value(options.mutation_percent, 0.0, 100.0) * static_cast<double>(n) / 100.0);
            if (swaps >= 1) {
                std::int64_t window =
                    static_cast<std::int64_t>(plv::truncate(0.15 * static_cast<double>(n)));
                if (window < 3) window = 2;
                windowed_swaps(order, swaps, window, g);
            }
        }
    }

    const std::vector<double>& angles = options.rotations;
    // Angle fixing needs at least two allowed angles and skips the elite and iterations 0 and 1.
    if (!elite && k >= 2 && angles.size() >= 2) {
        // Example: mutation_percent 20 gives p = 22, so each rotatable item has about a 22% chance
        // of being fixed; p never exceeds 75.
        const double p = clamp_value(0.6 * options.mutation_percent + 10.0, 0.0, 75.0);
        const auto last = static_cast<std::int64_t>(angles.size()) - 1;
        for (NestingItem& item : order) {
            if (!item.part->allow_rotation) continue;
            const double u = uniform_real(g, 0.0, 100.0);
            if (u <= p) {
                item.rotation_fixed = true;
                item.fixed_angle = angles[static_cast<std::size_t>(uniform_int(g, 0, last))];
            }
        }
    }

    IterativeNestingOptions placement = placement_options(options);
    // Candidates where k + N is a multiple of 4 (for example k = 2 with N = 2 or 6) try the
    // rotation list in a shuffled order.
    if (k >= 2 && (static_cast<std::int64_t>(k) + N) % 4 == 0 && placement.rotations.size() >= 2) {
        shuffle(placement.rotations, g);
    }
    // Only candidate 0 of iterations 0 and 1 keeps the top_k and position_seed from the options.
    if (!(k < 2 && N == 0)) {
        // Example: mutation_percent 25 gives top_k = 2 + nearest(2) = 4; 0% gives 2 and 100% gives
        // 10.
        placement.top_k = static_cast<std::int32_t>(
            2 + nearest_int(clamp_value(options.mutation_percent, 0.0, 100.0) / 12.5));
        // 64-bit: the sum outgrows 32 bits in very long runs; it is folded
        // back into the non-negative 32-bit range.
        const std::int64_t seed = 37 * static_cast<std::int64_t>(k) + 101 * static_cast<std::int64_t>(N);
        // Example: k = 3 and N = 2 give 37*3 + 101*2 = 313.
        placement.position_seed = static_cast<std::int32_t>(seed % 2147483648LL);
    }

    double ext = 0.0;
    // Reads the caller's items, not the reordered copy, and keeps the widest extent a part may
    // need across the sheet: its width, or also its height when it may rotate.
    for (const NestingItem& item : items) {
        const BoundingBox box = part_bounds(*item.part);
        if (box.width() > ext) ext = box.width();
        if (item.part->allow_rotation && box.height() > ext) ext = box.height();
    }

    Sheet virtual_sheet = sheet;
    double ratio = width_ratio;
    if (options.optimization == OptimizationType::compact_area) {
        // Candidate 0 keeps the width_ratio passed in.
        if (N != 0) {
            const double W = sheet.width;
            // a is the narrowest ratio that still fits ext plus twice the spacing, and it is never
            // below 0.28. Example: W = 1000, spacing 5 and ext 300 give 0.31.
            const double a = clamp_value((2.0 * options.spacing + ext) / W, 0.28, 1.0);
            const double drawn = uniform_real(g, a, 1.0);
            double t = drawn;
            // N % 5 spreads candidates over the narrowest width, the midpoint, 0.72, 0.55 and the
            // random draw; the clamp below raises 0.72 or 0.55 to a whenever a is larger.
            switch (N % 5) {
                case 1: t = a; break;
                case 2: t = (1.0 + a) * 0.5; break;
                case 3: t = 0.72; break;
                case 4: t = 0.55; break;
                default: break;
            }
            ratio = clamp_value(t, a, 1.0);
        }
        virtual_sheet.width = sheet.width * ratio;
    }

    CandidateEvaluation eval;
    eval.order = std::move(order);
    eval.shuffled = shuffled;
    eval.width_ratio = ratio;
    eval.result = place_items_on_sheets(virtual_sheet, eval.order, placement, {});
    // The result is reported against the real sheet, while eval.width_ratio records the narrowing
    // that was used.
    eval.result.sheet = sheet;
    // The score is the occupied area; the unplaced count and sheets used are kept next to it for
    // the caller.
    eval.score = eval.result.occupied_area();
    eval.unplaced_count = static_cast<std::int32_t>(eval.result.unplaced.size());
    eval.sheets_used = eval.result.sheets_used();
    return eval;
}

}  // namespace plv::detail
