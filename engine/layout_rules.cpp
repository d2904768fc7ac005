#include "engine/layout_rules.hpp"

#include "engine/placement_geometry.hpp"
#include "geometry/box_grid.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace plv {

PlacementRules placement_rules(const IterativeNestingOptions& options) {
    return PlacementRules{options.spacing, options.rotations};
}

bool angle_listed(double angle, const std::vector<double>& rotations) {
    for (const double r : rotations) {
        if (std::fabs(angle - r) <= kRuleAngleTolerance) return true;
    }
    return false;
}

namespace {

// The angle test alone, cheap, so that it runs before the pairs.
bool angles_allowed(const NestingResult& layout, const std::vector<Part>& parts,
                    const std::vector<double>& rotations) {
    // Two parts of one name and source that differ in turning allow what
    // either allows.
    std::map<std::pair<std::string, std::string>, bool> turns;
    for (const Part& part : parts) turns[{part.name, part.source}] |= part.allow_rotation;
    const std::vector<double> zero{0.0};
    // Copies of one part come in runs; the last look-up is kept.
    const Placement* last = nullptr;
    bool last_found = false;
    bool last_turns = false;
    for (const Placement& p : layout.placements) {
        if (last == nullptr || p.part_name != last->part_name || p.source != last->source) {
            const auto it = turns.find({p.part_name, p.source});
            last_found = it != turns.end();
            last_turns = last_found && it->second;
            last = &p;
        }
        // A placement of no listed part may take any listed angle, or 0.
        const bool allowed = last_turns     ? angle_listed(p.angle, rotations)
                             : last_found ? angle_listed(p.angle, zero)
                                          : angle_listed(p.angle, rotations) || angle_listed(p.angle, zero);
        if (!allowed) return false;
    }
    return true;
}

// The spacing test of one sheet: whether a placement conflicts with one
// placed before it there, by the free test's own rule for one pair (the
// boxes overlap with the spacing as margin, then shapes_conflict, with the
// later placement as the shape tested and the earlier as the one placed).
//
// Two placements can only conflict when their boxes, each grown by the
// spacing to the right and upwards, overlap: BoundingBox::overlaps with the
// spacing as margin is exactly that. The grown boxes are laid on a grid of
// cells about the size of a typical grown box; a pair is looked at in the
// first cell both cover (the larger of their first columns and rows), so
// once. Cell indices are a rounded, clamped floor of the coordinate, which
// never decreases as the coordinate grows, so boxes that overlap always
// share a cell. A box with a NaN side overlaps nothing and is passed over; a
// box that is not finite, or covers many cells, is tested against every
// other placement of the sheet instead.
class SheetSpacing {
public:
    SheetSpacing(std::vector<const Placement*> placements, double spacing)
        : ps_(std::move(placements)), spacing_(spacing) {}

    bool keeps() {
        const std::size_t n = ps_.size();
        if (n < 2) return true;
        boxes_.resize(n);
        built_.assign(n, kNotBuilt);
        kind_.assign(n, Kind::gridded);
        for (std::size_t i = 0; i < n; ++i) boxes_[i] = placement_bounds(*ps_[i]);
        lay_grid();
        return cells_keep() && loose_keep();
    }

private:
    enum class Kind : unsigned char { gridded, loose, never };
    static constexpr std::size_t kMostCellsOfOneBox = 64;

    struct Span {
        std::size_t x0, y0, x1, y1;
    };

    // The free test's pair geometry of placement i, built the first time.
    std::size_t geometry(std::size_t i) {
        if (built_[i] == kNotBuilt) {
            built_[i] = geometry_.size();
            geometry_.push_back(detail::build_shape_geometry(ps_[i]->shape));
        }
        return built_[i];
    }

    // Placement `late` (later in layout order) against `early`.
    bool conflict(std::size_t early, std::size_t late) {
        const BoundingBox& lb = boxes_[late];
        const BoundingBox& eb = boxes_[early];
        if (!lb.overlaps(eb, spacing_)) return false;
        const std::size_t lg = geometry(late);
        const std::size_t eg = geometry(early);
        return detail::shapes_conflict(geometry_[lg], ps_[late]->shape, 0.0, 0.0, lb, geometry_[eg],
                                       ps_[early]->shape, eb, spacing_, scratch_);
    }

    std::size_t column(double x) const {
        return static_cast<std::size_t>(geom::grid_cell(x, origin_x_, cell_w_, static_cast<std::int64_t>(nx_)));
    }
    std::size_t row(double y) const {
        return static_cast<std::size_t>(geom::grid_cell(y, origin_y_, cell_h_, static_cast<std::int64_t>(ny_)));
    }

    void lay_grid() {
        const std::size_t n = ps_.size();
        std::vector<double> widths;
        std::vector<double> heights;
        widths.reserve(n);
        heights.reserve(n);
        double x_lo = 0.0, x_hi = 0.0, y_lo = 0.0, y_hi = 0.0;
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            const BoundingBox& b = boxes_[i];
            const double x1 = b.max_x + spacing_;
            const double y1 = b.max_y + spacing_;
            if (std::isnan(b.min_x) || std::isnan(b.min_y) || std::isnan(x1) || std::isnan(y1)) {
                kind_[i] = Kind::never;
                continue;
            }
            if (!std::isfinite(b.min_x) || !std::isfinite(b.min_y) || !std::isfinite(x1) ||
                !std::isfinite(y1) || b.min_x > x1 || b.min_y > y1) {
                kind_[i] = Kind::loose;
                continue;
            }
            widths.push_back(x1 - b.min_x);
            heights.push_back(y1 - b.min_y);
            x_lo = any ? std::min(x_lo, b.min_x) : b.min_x;
            x_hi = any ? std::max(x_hi, x1) : x1;
            y_lo = any ? std::min(y_lo, b.min_y) : b.min_y;
            y_hi = any ? std::max(y_hi, y1) : y1;
            any = true;
        }
        nx_ = ny_ = 1;
        origin_x_ = x_lo;
        origin_y_ = y_lo;
        cell_w_ = cell_h_ = 1.0;
        if (!any) return;
        const double span_x = x_hi - x_lo;
        const double span_y = y_hi - y_lo;
        if (!std::isfinite(span_x) || !std::isfinite(span_y)) {
            // Coordinates too far apart to divide: every pair is looked at.
            for (Kind& k : kind_)
                if (k == Kind::gridded) k = Kind::loose;
            return;
        }
        // Cells of about the median grown box, at most about four per box.
        const auto median = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        const double w = median(widths);
        const double h = median(heights);
        double cols = w > 0.0 ? std::max(1.0, span_x / w) : 1.0;
        double rows = h > 0.0 ? std::max(1.0, span_y / h) : 1.0;
        const double most = 4.0 * static_cast<double>(n) + 16.0;
        cols = std::min(cols, most);
        rows = std::min(rows, most);
        if (cols * rows > most) {
            const double f = std::sqrt(cols * rows / most);
            cols = std::max(1.0, cols / f);
            rows = std::max(1.0, std::min(rows / f, most / cols));
        }
        nx_ = static_cast<std::size_t>(std::ceil(cols));
        ny_ = static_cast<std::size_t>(std::ceil(rows));
        cell_w_ = span_x / static_cast<double>(nx_);
        cell_h_ = span_y / static_cast<double>(ny_);
        if (!(cell_w_ > 0.0) || !std::isfinite(cell_w_)) {
            nx_ = 1;
            cell_w_ = 1.0;
        }
        if (!(cell_h_ > 0.0) || !std::isfinite(cell_h_)) {
            ny_ = 1;
            cell_h_ = 1.0;
        }

        // Counting pass, then the cells' lists in layout order.
        spans_.assign(n, Span{0, 0, 0, 0});
        start_.assign(nx_ * ny_ + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (kind_[i] != Kind::gridded) continue;
            const BoundingBox& b = boxes_[i];
            const Span s{column(b.min_x), row(b.min_y), column(b.max_x + spacing_), row(b.max_y + spacing_)};
            if ((s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > kMostCellsOfOneBox) {
                kind_[i] = Kind::loose;
                continue;
            }
            spans_[i] = s;
            for (std::size_t y = s.y0; y <= s.y1; ++y)
                for (std::size_t x = s.x0; x <= s.x1; ++x) ++start_[y * nx_ + x + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        members_.resize(start_.back());
        std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (kind_[i] != Kind::gridded) continue;
            const Span& s = spans_[i];
            for (std::size_t y = s.y0; y <= s.y1; ++y)
                for (std::size_t x = s.x0; x <= s.x1; ++x) members_[fill[y * nx_ + x]++] = i;
        }
    }

    bool cells_keep() {
        for (std::size_t y = 0; y < ny_; ++y) {
            for (std::size_t x = 0; x < nx_; ++x) {
                const std::size_t c = y * nx_ + x;
                for (std::size_t p = start_[c]; p < start_[c + 1]; ++p) {
                    const std::size_t i = members_[p];
                    for (std::size_t q = p + 1; q < start_[c + 1]; ++q) {
                        const std::size_t j = members_[q];  // j > i: lists keep layout order
                        if (std::max(spans_[i].x0, spans_[j].x0) != x || std::max(spans_[i].y0, spans_[j].y0) != y)
                            continue;  // looked at in the first cell both cover
                        if (conflict(i, j)) return false;
                    }
                }
            }
        }
        return true;
    }

    bool loose_keep() {
        const std::size_t n = ps_.size();
        for (std::size_t l = 0; l < n; ++l) {
            if (kind_[l] != Kind::loose) continue;
            for (std::size_t k = 0; k < n; ++k) {
                if (k == l || kind_[k] == Kind::never) continue;
                if (kind_[k] == Kind::loose && k > l) continue;  // that pair comes with k
                if (conflict(std::min(k, l), std::max(k, l))) return false;
            }
        }
        return true;
    }

    std::vector<const Placement*> ps_;
    double spacing_;
    std::vector<BoundingBox> boxes_;
    static constexpr std::size_t kNotBuilt = static_cast<std::size_t>(-1);
    std::vector<std::size_t> built_;  // index into geometry_, or kNotBuilt
    std::vector<detail::ShapeGeometry> geometry_;
    std::vector<Kind> kind_;
    detail::ConflictScratch scratch_;
    std::size_t nx_ = 1, ny_ = 1;
    double origin_x_ = 0.0, origin_y_ = 0.0, cell_w_ = 1.0, cell_h_ = 1.0;
    std::vector<Span> spans_;
    std::vector<std::size_t> start_;    // cell c's members: [start_[c], start_[c + 1])
    std::vector<std::size_t> members_;  // placement indices, per cell in layout order
};

}  // namespace

bool layout_keeps_rules(const NestingResult& layout, const std::vector<Part>& parts,
                        const IterativeNestingOptions& options) {
    if (!angles_allowed(layout, parts, options.rotations)) return false;
    std::map<std::int32_t, std::vector<const Placement*>> sheets;
    for (const Placement& p : layout.placements) sheets[p.sheet_index].push_back(&p);
    for (auto& [index, placements] : sheets) {
        if (!SheetSpacing(std::move(placements), options.spacing).keeps()) return false;
    }
    return true;
}

std::vector<bool> layouts_keep_rules(const std::vector<const NestingResult*>& layouts,
                                     const std::vector<Part>& parts,
                                     const IterativeNestingOptions& options, unsigned threads) {
    std::vector<char> keeps(layouts.size(), 1);
    std::atomic<std::size_t> next{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i = next++; i < layouts.size(); i = next++) {
            if (layouts[i] == nullptr) continue;
            try {
                keeps[i] = layout_keeps_rules(*layouts[i], parts, options) ? 1 : 0;
            } catch (...) {
                std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const std::size_t helpers =
        std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(layouts.size(), 1)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
    } catch (...) {
        // Fewer threads than asked for: this one does the rest.
    }
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return std::vector<bool>(keeps.begin(), keeps.end());
}

}  // namespace plv
