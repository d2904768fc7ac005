#include "geometry/primitives.hpp"

#include "geometry/box_grid.hpp"
#include "geometry/predicates.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace geom {

namespace {

// Whether the closed copy of a non-empty ring gets the first point appended.
// Written as a negation so that a NaN distance appends.
bool needs_closing(const Ring& ring) {
    return !(point_distance(ring.front(), ring.back()) <= kGeometryEps);
}

// Shoelace sum of consecutive points, in order, plus the closing term when
// asked for; the same terms in the same order as on a closed copy.
double shoelace_sum(const Ring& ring, bool with_closing_edge) {
    double sum = 0.0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    }
    if (with_closing_edge) {
        sum += ring[n - 1].x * ring[0].y - ring[0].x * ring[n - 1].y;
    }
    return sum;
}

// Minimum x and y of a ring's points; NaN never replaces a bound.
void ring_minimum(const Ring& ring, double& min_x, double& min_y) {
    min_x = std::numeric_limits<double>::infinity();
    min_y = std::numeric_limits<double>::infinity();
    for (const Point& p : ring) {
        if (p.x < min_x) min_x = p.x;
        if (p.y < min_y) min_y = p.y;
    }
}

Ring translated_ring(const Ring& ring, double dx, double dy) {
    Ring out;
    out.reserve(ring.size());
    for (const Point& p : ring) {
        out.push_back(Point{p.x + dx, p.y + dy});
    }
    return out;
}

void translate_in_place(Ring& ring, double dx, double dy) {
    for (Point& p : ring) {
        p.x = p.x + dx;
        p.y = p.y + dy;
    }
}

// ---- Holes inside holes ------------------------------------------------------
//
// A hole lying inside another hole of the same polygon (the hole of an island
// standing in it, or the island itself) removes no material that the other
// hole has not removed already. "Inside" is decided on the closed outlines:
// the inner one has the smaller area and every point of it lies inside or on
// the other (touching, shared vertices and shared edges allowed). Outlines
// that cross are not inside each other, and neither are two outlines each
// lying within the other (the same hole drawn twice); such holes are all
// subtracted, as they always were.

// Boxes and edges are compared with this slack, as point_in_ring's edges are.
constexpr double kWithinSlack = kGeometryEps;

bool box_within(const BoundingBox& inner, const BoundingBox& outer) {
    return inner.min_x >= outer.min_x - kWithinSlack && inner.max_x <= outer.max_x + kWithinSlack &&
           inner.min_y >= outer.min_y - kWithinSlack && inner.max_y <= outer.max_y + kWithinSlack;
}

BoundingBox segment_box(const Point& a, const Point& b) {
    return BoundingBox{std::min(a.x, b.x) - kWithinSlack, std::min(a.y, b.y) - kWithinSlack,
                       std::max(a.x, b.x) + kWithinSlack, std::max(a.y, b.y) + kWithinSlack};
}

bool boxes_meet(const BoundingBox& a, const BoundingBox& b) {
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// A hole's outline as its closed copy, without copying it, with its edges in
// a uniform grid so that the edges near a segment are found without going
// through all of them.
class IndexedRing {
public:
    explicit IndexedRing(const Ring& ring) : ring_(ring), box_(ring_bounds(ring)) {
        if (ring.empty()) return;
        size_ = ring.size() + (point_distance(ring.front(), ring.back()) <= kGeometryEps ? 0 : 1);
    }

    const Ring& ring() const { return ring_; }
    // Points of the closed copy: size() of them, the last one the first
    // again.
    std::size_t size() const { return size_; }
    const Point& operator[](std::size_t k) const { return k < ring_.size() ? ring_[k] : ring_[0]; }

    // Calls visit(k) once for every edge k (point k - 1 to point k) whose box
    // may meet `box`.
    template <class Visit>
    void near(const BoundingBox& box, Visit visit) {
        if (!built_) build_grid();
        const Range r = side_ == 0 ? Range{} : range(box);
        if (side_ == 0 || r.count() > kLongEdge) {
            for (std::size_t k = 1; k < size_; ++k) visit(k);
            return;
        }
        ++stamp_;
        for (std::int64_t y = r.y0; y <= r.y1; ++y) {
            for (std::int64_t x = r.x0; x <= r.x1; ++x) {
                const auto c = static_cast<std::size_t>(y * side_ + x);
                for (std::uint32_t i = start_[c]; i < start_[c + 1]; ++i) {
                    const std::uint32_t k = ids_[i];
                    if (seen_[k] == stamp_) continue;
                    seen_[k] = stamp_;
                    visit(k);
                }
            }
        }
        for (const std::uint32_t k : long_) visit(k);
    }

private:
    static constexpr std::size_t kScanAll = 16;
    static constexpr std::int64_t kLongEdge = 64;  // cells; an edge spanning more is kept apart

    struct Range {
        std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };

    // The grid, made the first time the ring is asked for edges near a box
    // (an outline that only lies inside others needs none).
    void build_grid() {
        built_ = true;
        const std::size_t edges = size_ > 0 ? size_ - 1 : 0;
        if (edges <= kScanAll) return;
        side_ = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(edges)))), 1024);
        cell_w_ = box_.width() / static_cast<double>(side_);
        cell_h_ = box_.height() / static_cast<double>(side_);
        // An edge goes to the cells of its box (queries widen theirs). The
        // cell of every point once; the edges counted first, then filled
        // into one list for all cells.
        std::vector<std::int32_t> cx(size_);
        std::vector<std::int32_t> cy(size_);
        for (std::size_t k = 0; k < size_; ++k) {
            cx[k] = static_cast<std::int32_t>(index((*this)[k].x, box_.min_x, cell_w_));
            cy[k] = static_cast<std::int32_t>(index((*this)[k].y, box_.min_y, cell_h_));
        }
        const auto cells = static_cast<std::size_t>(side_ * side_);
        start_.assign(cells + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
            if (pass == 1) ids_.resize(start_.back());
            for (std::size_t k = 1; k < size_; ++k) {
                const Range r{std::min(cx[k - 1], cx[k]), std::min(cy[k - 1], cy[k]), std::max(cx[k - 1], cx[k]),
                              std::max(cy[k - 1], cy[k])};
                if (r.count() > kLongEdge) {
                    if (pass == 0) long_.push_back(static_cast<std::uint32_t>(k));
                    continue;
                }
                for (std::int64_t y = r.y0; y <= r.y1; ++y) {
                    for (std::int64_t x = r.x0; x <= r.x1; ++x) {
                        const auto c = static_cast<std::size_t>(y * side_ + x);
                        if (pass == 0) {
                            ++start_[c + 1];
                        } else {
                            ids_[fill[c]++] = static_cast<std::uint32_t>(k);
                        }
                    }
                }
            }
            if (pass == 0) {
                for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
            }
        }
        seen_.assign(size_, 0);
    }

    std::int64_t index(double v, double origin, double size) const { return grid_cell(v, origin, size, side_); }
    Range range(const BoundingBox& b) const {
        return Range{index(b.min_x, box_.min_x, cell_w_), index(b.min_y, box_.min_y, cell_h_),
                     index(b.max_x, box_.min_x, cell_w_), index(b.max_y, box_.min_y, cell_h_)};
    }

    const Ring& ring_;
    BoundingBox box_;
    std::size_t size_ = 0;
    std::int64_t side_ = 0;  // 0: few edges, no grid
    double cell_w_ = 0.0;
    double cell_h_ = 0.0;
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> ids_;
    std::vector<std::uint32_t> long_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
    bool built_ = false;
};

// Whether the outline of `inner` lies inside or on that of `outer`. Where
// the outlines meet (crossings, touching vertices, shared stretches) an edge
// of inner is cut, and the middle of every piece must lie inside or on
// outer; between two meetings the outline stays on one side, so the pieces
// of edges that meet nothing need no test. Outlines that never meet are
// decided by one point.
bool ring_within(const IndexedRing& inner, IndexedRing& outer, std::vector<double>& cuts) {
    const IndexedRing& b = outer;
    bool met_any = false;
    for (std::size_t k = 1; k < inner.size(); ++k) {
        const Point& a1 = inner[k - 1];
        const Point& a2 = inner[k];
        const double dx = a2.x - a1.x;
        const double dy = a2.y - a1.y;
        const double len2 = dx * dx + dy * dy;
        cuts.assign({0.0, 1.0});
        const auto cut_at = [&cuts](double t) {
            if (t > 0.0 && t < 1.0) cuts.push_back(t);
        };
        bool met = false;
        const BoundingBox ea = segment_box(a1, a2);
        outer.near(ea, [&](std::size_t j) {
            const Point& b1 = b[j - 1];
            const Point& b2 = b[j];
            if (!boxes_meet(ea, segment_box(b1, b2)) || !segments_intersect(a1, a2, b1, b2)) return;
            met = true;
            const double ex = b2.x - b1.x;
            const double ey = b2.y - b1.y;
            const double d = dx * ey - dy * ex;
            if (d != 0.0) cut_at(((b1.x - a1.x) * ey - (b1.y - a1.y) * ex) / d);
            if (len2 > 0.0) {
                cut_at(((b1.x - a1.x) * dx + (b1.y - a1.y) * dy) / len2);
                cut_at(((b2.x - a1.x) * dx + (b2.y - a1.y) * dy) / len2);
            }
        });
        if (!met) continue;
        met_any = true;
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t c = 1; c < cuts.size(); ++c) {
            if (!(cuts[c] > cuts[c - 1])) continue;
            const double t = (cuts[c - 1] + cuts[c]) * 0.5;
            if (!point_in_ring(Point{a1.x + dx * t, a1.y + dy * t}, b.ring())) return false;
        }
    }
    return met_any || (inner.size() > 0 && point_in_ring(inner[0], b.ring()));
}

// Up to this many holes the boxes are compared pair by pair first, and a
// polygon with no box inside another's (the usual case) is done.
constexpr std::size_t kPairwiseHoles = 32;

bool any_box_within(const std::vector<BoundingBox>& boxes, const std::vector<char>& usable) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = 0; j < boxes.size(); ++j) {
            if (i != j && usable[i] && usable[j] && box_within(boxes[i], boxes[j])) return true;
        }
    }
    return false;
}

// For each hole, whether it lies inside another hole of the polygon.
std::vector<char> holes_inside_holes(const Polygon& polygon) {
    const std::size_t n = polygon.holes.size();
    std::vector<char> inside(n, 0);
    // Only a hole with a finite box and a finite, positive area can hold or
    // be held; for the others the subtraction stays as it was.
    std::vector<BoundingBox> boxes(n);
    std::vector<double> areas(n);
    std::vector<char> usable(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        boxes[i] = ring_bounds(polygon.holes[i]);
        areas[i] = ring_area(polygon.holes[i]);
        usable[i] = boxes[i].is_finite() && std::isfinite(areas[i]) && areas[i] > 0.0;
    }
    if (n <= kPairwiseHoles && !any_box_within(boxes, usable)) return inside;

    // By falling area: a hole's holders come before it, and going back from
    // it through the boxes holding its corner meets the smallest first (the
    // hole it stands in directly, for nested rings).
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&areas](std::uint32_t a, std::uint32_t b) { return areas[a] > areas[b]; });
    std::vector<BoundingBox> sorted_boxes(n);
    for (std::size_t r = 0; r < n; ++r) {
        // A box that is not finite stays out of the grid.
        sorted_boxes[r] = usable[order[r]] ? boxes[order[r]] : BoundingBox{};
    }
    const BoxGrid grid(sorted_boxes, kWithinSlack);
    std::vector<std::unique_ptr<IndexedRing>> indexed(n);
    const auto outline = [&](std::uint32_t i) -> IndexedRing& {
        if (!indexed[i]) indexed[i] = std::make_unique<IndexedRing>(polygon.holes[i]);
        return *indexed[i];
    };
    std::vector<double> cuts;
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint32_t i = order[r];
        if (!usable[i]) continue;
        BoxGrid::Walk walk(grid, Point{boxes[i].min_x, boxes[i].min_y}, static_cast<std::uint32_t>(r));
        std::uint32_t s = 0;
        while (walk.next(s)) {
            const std::uint32_t j = order[s];
            if (!(areas[j] > areas[i]) || !box_within(boxes[i], boxes[j])) continue;
            if (!ring_within(outline(i), outline(j), cuts)) continue;
            // The same outline twice (its area a rounding apart) holds itself
            // both ways: not deeper.
            if (box_within(boxes[j], boxes[i]) && ring_within(outline(j), outline(i), cuts)) continue;
            inside[i] = 1;
            break;
        }
    }
    return inside;
}

}  // namespace

double Polygon::net_area() const {
    // A lone hole cannot lie in another.
    return area_less_holes(*this, holes.size() >= 2 ? holes_inside_holes(*this) : std::vector<char>());
}

double area_less_holes(const Polygon& polygon, const std::vector<char>& left_out) {
    double area = ring_area(polygon.outer);
    for (std::size_t i = 0; i < polygon.holes.size(); ++i) {
        if (i < left_out.size() && left_out[i]) continue;
        area -= ring_area(polygon.holes[i]);
    }
    return area > 0.0 ? area : 0.0;
}

BoundingBox ring_bounds(const Ring& ring) {
    BoundingBox box;
    for (const Point& p : ring) {
        if (p.x < box.min_x) box.min_x = p.x;
        if (p.y < box.min_y) box.min_y = p.y;
        if (p.x > box.max_x) box.max_x = p.x;
        if (p.y > box.max_y) box.max_y = p.y;
    }
    return box;
}

BoundingBox polygon_bounds(const Polygon& polygon) { return ring_bounds(polygon.outer); }

Ring close_ring(Ring ring) {
    if (!ring.empty() && needs_closing(ring)) {
        const Point first = ring.front();
        ring.push_back(first);
    }
    return ring;
}

double ring_area(const Ring& ring) {
    if (ring.empty()) {
        return 0.0;
    }
    // Summed over the ring as its closed copy would be, without making one.
    const bool closing = needs_closing(ring);
    if (ring.size() + (closing ? 1 : 0) < 3) {
        return 0.0;
    }
    return std::fabs(shoelace_sum(ring, closing) * 0.5);
}

double signed_ring_area(const Ring& ring) {
    if (ring.size() < 3) {
        return 0.0;
    }
    return shoelace_sum(ring, false) * 0.5;
}

Polygon translate_polygon(const Polygon& polygon, double dx, double dy) {
    Polygon out;
    out.outer = translated_ring(polygon.outer, dx, dy);
    out.holes.reserve(polygon.holes.size());
    for (const Ring& hole : polygon.holes) {
        out.holes.push_back(translated_ring(hole, dx, dy));
    }
    return out;
}

Polygon normalize_polygon(const Polygon& polygon) {
    double min_x = 0.0, min_y = 0.0;
    ring_minimum(polygon.outer, min_x, min_y);
    return translate_polygon(polygon, -min_x, -min_y);
}

// In place, with the same sums a separate translation would make.
Polygon normalize_polygon(Polygon&& polygon) {
    double min_x = 0.0, min_y = 0.0;
    ring_minimum(polygon.outer, min_x, min_y);
    const double dx = -min_x;
    const double dy = -min_y;
    translate_in_place(polygon.outer, dx, dy);
    for (Ring& hole : polygon.holes) {
        translate_in_place(hole, dx, dy);
    }
    return std::move(polygon);
}

Ring rotate_ring(const Ring& ring, double degrees) {
    const double rad = (degrees * 3.141592653589793) / 180.0;
    const double s = std::sin(rad);
    const double c = std::cos(rad);
    Ring out;
    out.reserve(ring.size());
    for (const Point& p : ring) {
        // Adding 0.0 turns a negative zero into a positive one.
        out.push_back(Point{(p.x * c - p.y * s) + 0.0, (p.x * s + p.y * c) + 0.0});
    }
    return out;
}

Polygon rotate_polygon(const Polygon& polygon, double degrees) {
    Polygon out;
    out.outer = rotate_ring(polygon.outer, degrees);
    out.holes.reserve(polygon.holes.size());
    for (const Ring& hole : polygon.holes) {
        out.holes.push_back(rotate_ring(hole, degrees));
    }
    return normalize_polygon(std::move(out));
}

Polygon scale_polygon(const Polygon& polygon, double factor) {
    Polygon out;
    out.outer.reserve(polygon.outer.size());
    for (const Point& p : polygon.outer) {
        out.outer.push_back(Point{p.x * factor, p.y * factor});
    }
    out.holes.reserve(polygon.holes.size());
    for (const Ring& hole : polygon.holes) {
        Ring scaled;
        scaled.reserve(hole.size());
        for (const Point& p : hole) {
            scaled.push_back(Point{p.x * factor, p.y * factor});
        }
        out.holes.push_back(std::move(scaled));
    }
    return out;
}

}  // namespace geom
