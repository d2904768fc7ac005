/*
 * Fills BoxGrid's levels: the union of the finite boxes fixes the origin and cell sizes, and
 * levels run from finest down to one cell. Each finite box is filed once, in the finest level
 * where its widened span covers at most 64 cells. Indices enter cells in rising order, which
 * Walk's lower_bound needs.
 */
#include "geometry/box_grid.hpp"

#include <algorithm>
#include <cmath>

namespace geom {

BoxGrid::BoxGrid(const std::vector<BoundingBox>& boxes, double slack) {
    BoundingBox all;
    std::size_t finite = 0;
    for (const BoundingBox& b : boxes) {
        if (!b.is_finite()) continue;
        ++finite;
        all = box_union(all, b);
    }
    // With no finite box there are no levels, so every Walk finds nothing.
    if (finite == 0) return;
    origin_x_ = all.min_x;
    origin_y_ = all.min_y;
    const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(finite))));
    // Halving rounds up, so side 5 gives levels 5, 3, 2, 1; n == 1 ends the loop.
    for (std::int64_t n = std::clamp<std::int64_t>(side, 1, 1024);; n = (n + 1) / 2) {
        Level level;
        level.n = n;
        level.cell_w = all.width() / static_cast<double>(n);
        level.cell_h = all.height() / static_cast<double>(n);
        level.cells.resize(static_cast<std::size_t>(n * n));
        levels_.push_back(std::move(level));
        if (n == 1) break;
    }
    constexpr std::int64_t kMaxCells = 64;
    for (std::size_t j = 0; j < boxes.size(); ++j) {
        const BoundingBox& b = boxes[j];
        if (!b.is_finite()) continue;
        for (Level& level : levels_) {
            const std::int64_t x0 = level.index(b.min_x - slack, origin_x_, level.cell_w);
            const std::int64_t x1 = level.index(b.max_x + slack, origin_x_, level.cell_w);
            const std::int64_t y0 = level.index(b.min_y - slack, origin_y_, level.cell_h);
            const std::int64_t y1 = level.index(b.max_y + slack, origin_y_, level.cell_h);
            // A span of 9 by 8 cells (72) moves on to a coarser level; the one-cell level takes
            // any box left.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells && level.n > 1) continue;
            for (std::int64_t y = y0; y <= y1; ++y) {
                for (std::int64_t x = x0; x <= x1; ++x) {
                    level.cells[static_cast<std::size_t>(y * level.n + x)].push_back(static_cast<std::uint32_t>(j));
                }
            }
            level.used = true;
            break;
        }
    }
    // Levels that got no box are dropped, so Walk skips them.
    levels_.erase(std::remove_if(levels_.begin(), levels_.end(), [](const Level& l) { return !l.used; }),
                  levels_.end());
}

}  // namespace geom
