/*
 * Places one nesting item at a random angle and position on a sheet, accepting the first draw that
 * the free test allows. The generator is seeded from the part name, the option seed, the sheet
 * index, the placement count and the copy number, so the same sheet state always gives the same
 * draws. Each draw picks an angle, then a corner inside the room that angle's box leaves on the
 * sheet.
 */
#include "engine/random_placement.hpp"

#include "engine/deterministic.hpp"
#include "engine/placement_context.hpp"
#include "engine/positions.hpp"

#include <algorithm>
#include <random>

namespace plv {

// Grows with placed parts and top_k, then clamps to [1000, 12000]; e.g. 10 placed and top_k 5 give
// 1000 + 1800 + 600 = 3400 attempts.
std::int32_t random_attempt_budget(std::size_t placed_count, std::int32_t top_k) {
    // In 64 bits: 120 x top_k alone overflows 32 bits for large top_k.
    const std::int64_t k = static_cast<std::int64_t>(std::min<std::size_t>(placed_count, 1u << 20));
    const std::int64_t budget = 1000 + 180 * k + 120 * std::max<std::int64_t>(1, top_k);
    return static_cast<std::int32_t>(std::min<std::int64_t>(12000, std::max<std::int64_t>(1000, budget)));
}

namespace detail {

bool place_random(const Sheet& sheet, const NestingItem& item,
                  const std::vector<Placement>& placed, const SheetState& state,
                  std::int32_t sheet_index, const IterativeNestingOptions& options,
                  RotationCache& cache, Placement& out) {
    if (item.part == nullptr) return false;
    const Part& part = *item.part;
    const std::vector<double> angles = item_angles(item, options);
    if (angles.empty()) return false;
    std::mt19937 g(random_placement_seed(part.name, options.position_seed, sheet_index,
                                         static_cast<std::uint32_t>(placed.size()),
                                         item.copy_number));
    const std::int32_t budget = random_attempt_budget(placed.size(), options.top_k);
    const auto last = static_cast<std::int64_t>(angles.size()) - 1;
    // Rotated shapes are fetched lazily, once per angle index, on the first draw that picks it.
    std::vector<const RotatedShape*> shapes(angles.size(), nullptr);
    for (std::int32_t attempt = 0; attempt < budget; ++attempt) {
        const auto a = static_cast<std::size_t>(uniform_int(g, 0, last));
        if (shapes[a] == nullptr) shapes[a] = &cache.get(part, angles[a]);
        const RotatedShape& r = *shapes[a];
        const double fx = sheet.width - r.box.width();
        const double fy = sheet.height - r.box.height();
        // An angle whose box is larger than the sheet still uses up an attempt.
        if (fx < -kEngineTolerance || fy < -kEngineTolerance) continue;
        // Clamping keeps a box that overshoots only within tolerance at the origin.
        const double x = uniform_real(g, 0.0, std::max(fx, 0.0));
        const double y = uniform_real(g, 0.0, std::max(fy, 0.0));
        const BoundingBox b = geom::translate_box(r.box, x, y);
        if (!box_inside_sheet(b, sheet)) continue;
        if (!position_free(r.geo, r.shape, x, y, b, placed, state, options.spacing)) continue;
        out = make_placement(part, r.shape, sheet_index, item.copy_number, x, y, r.angle, cache.net_area(part));
        return true;
    }
    return false;
}

}  // namespace detail

// Builds a fresh state and cache on each call, so nothing is reused between calls.
bool place_item_random(const Sheet& sheet, const NestingItem& item,
                       const std::vector<Placement>& placed, std::int32_t sheet_index,
                       const IterativeNestingOptions& options, Placement& out) {
    const detail::SheetState state(placed);
    detail::RotationCache cache;
    return detail::place_random(sheet, item, placed, state, sheet_index, options, cache, out);
}

}  // namespace plv
