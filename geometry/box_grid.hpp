#pragma once

// Which boxes of a list may hold a point: uniform grids over the finite
// boxes, each coarser level with half as many cells a side. A box goes to the
// finest level where it spans few cells, into every cell it overlaps (widened
// by a slack), so that large boxes do not crowd the fine cells and nested
// boxes spread over the levels. Each cell lists its boxes in list order.

#include "geometry/primitives.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace geom {

// The cell of coordinate v in a row of n cells of the given size from
// origin, clamped to the row; monotone in v, so a point inside a box maps
// into the box's cell range. A size that is not positive gives cell 0.
inline std::int64_t grid_cell(double v, double origin, double size, std::int64_t n) {
    if (!(size > 0.0)) return 0;
    const double f = std::floor((v - origin) / size);
    if (!(f >= 0.0)) return 0;
    if (f >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<std::int64_t>(f);
}

class BoxGrid {
public:
    static constexpr std::size_t kMaxLevels = 11;  // 1024 cells a side halved down to 1

    // Boxes that are not finite are left out.
    BoxGrid(const std::vector<BoundingBox>& boxes, double slack);

    // The boxes whose widened box may hold p, with an index below limit,
    // from the highest index down, one at a time. Every box that holds p
    // (within the slack) is among them.
    class Walk {
    public:
        Walk(const BoxGrid& grid, const Point& p, std::uint32_t limit) {
            for (const Level& level : grid.levels_) {
                const std::int64_t x = level.index(p.x, grid.origin_x_, level.cell_w);
                const std::int64_t y = level.index(p.y, grid.origin_y_, level.cell_h);
                const std::vector<std::uint32_t>& cell = level.cells[static_cast<std::size_t>(y * level.n + x)];
                const auto end = std::lower_bound(cell.begin(), cell.end(), limit);
                if (end != cell.begin()) lists_[count_++] = Cursor{cell.data(), static_cast<std::size_t>(end - cell.begin())};
            }
        }
        // False when no box is left.
        bool next(std::uint32_t& j) {
            Cursor* top = nullptr;
            for (std::size_t k = 0; k < count_; ++k) {
                Cursor& c = lists_[k];
                if (c.left > 0 && (top == nullptr || c.ids[c.left - 1] > top->ids[top->left - 1])) top = &c;
            }
            if (top == nullptr) return false;
            j = top->ids[--top->left];
            return true;
        }

    private:
        struct Cursor {
            const std::uint32_t* ids;
            std::size_t left;
        };
        std::array<Cursor, kMaxLevels> lists_{};
        std::size_t count_ = 0;
    };

private:
    struct Level {
        std::int64_t n = 1;
        double cell_w = 0.0;
        double cell_h = 0.0;
        bool used = false;
        std::vector<std::vector<std::uint32_t>> cells;

        std::int64_t index(double v, double origin, double size) const { return grid_cell(v, origin, size, n); }
    };

    double origin_x_ = 0.0;
    double origin_y_ = 0.0;
    std::vector<Level> levels_;
};

}  // namespace geom
