#include "geometry/primitives.hpp"

#include "geometry/box_grid.hpp"
#include "geometry/predicates.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
// standing in it, or the island itself) removes no material that the outer
// hole has not removed already. "Inside" is decided on the closed outlines:
// every point of the inner outline lies inside or on the other (touching and
// shared vertices or edges allowed). Outlines that cross are not inside each
// other, and neither are two outlines each lying within the other (the same
// hole drawn twice); such holes are all subtracted, as they always were.

// Boxes are compared with this slack, as point_in_ring's edges are.
constexpr double kWithinSlack = kGeometryEps;

bool box_within(const BoundingBox& inner, const BoundingBox& outer) {
    return inner.min_x >= outer.min_x - kWithinSlack && inner.max_x <= outer.max_x + kWithinSlack &&
           inner.min_y >= outer.min_y - kWithinSlack && inner.max_y <= outer.max_y + kWithinSlack;
}

bool edge_boxes_meet(const Point& a1, const Point& a2, const Point& b1, const Point& b2) {
    return std::max(std::min(a1.x, a2.x), std::min(b1.x, b2.x)) <=
               std::min(std::max(a1.x, a2.x), std::max(b1.x, b2.x)) + kWithinSlack &&
           std::max(std::min(a1.y, a2.y), std::min(b1.y, b2.y)) <=
               std::min(std::max(a1.y, a2.y), std::max(b1.y, b2.y)) + kWithinSlack;
}

// Whether the edge a1-a2 lies inside or on `ring` (closed): it is cut where
// the ring's edges meet it (crossings, touching vertices, shared stretches),
// and the middle of every piece must lie inside or on the ring.
bool edge_within(const Point& a1, const Point& a2, const Ring& ring, std::vector<double>& cuts) {
    const double dx = a2.x - a1.x;
    const double dy = a2.y - a1.y;
    const double len2 = dx * dx + dy * dy;
    cuts.assign({0.0, 1.0});
    const auto cut_at = [&cuts](double t) {
        if (t > 0.0 && t < 1.0) cuts.push_back(t);
    };
    for (std::size_t k = 1; k < ring.size(); ++k) {
        const Point& b1 = ring[k - 1];
        const Point& b2 = ring[k];
        if (!edge_boxes_meet(a1, a2, b1, b2) || !segments_intersect(a1, a2, b1, b2)) continue;
        const double ex = b2.x - b1.x;
        const double ey = b2.y - b1.y;
        const double d = dx * ey - dy * ex;
        if (d != 0.0) cut_at(((b1.x - a1.x) * ey - (b1.y - a1.y) * ex) / d);
        if (len2 > 0.0) {
            cut_at(((b1.x - a1.x) * dx + (b1.y - a1.y) * dy) / len2);
            cut_at(((b2.x - a1.x) * dx + (b2.y - a1.y) * dy) / len2);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t k = 1; k < cuts.size(); ++k) {
        if (!(cuts[k] > cuts[k - 1])) continue;
        const double t = (cuts[k - 1] + cuts[k]) * 0.5;
        if (!point_in_ring(Point{a1.x + dx * t, a1.y + dy * t}, ring)) return false;
    }
    return true;
}

// Whether the outline of `inner` lies inside or on the outline of `outer`;
// both are closed copies.
bool ring_within(const Ring& inner, const Ring& outer, std::vector<double>& cuts) {
    for (const Point& p : inner) {
        if (!point_in_ring(p, outer)) return false;
    }
    for (std::size_t k = 1; k < inner.size(); ++k) {
        if (!edge_within(inner[k - 1], inner[k], outer, cuts)) return false;
    }
    return true;
}

// Below this many holes every pair of boxes is compared; above, a grid
// narrows the candidates.
constexpr std::size_t kPairwiseHoles = 32;

// For each hole, whether it lies inside another hole of the polygon.
std::vector<char> holes_inside_holes(const Polygon& polygon) {
    const std::size_t n = polygon.holes.size();
    std::vector<char> inside(n, 0);
    // Only a hole with a finite box and a finite, positive area can hold or
    // be held; for the others the subtraction stays as it was.
    std::vector<BoundingBox> boxes(n);
    std::vector<char> usable(n, 0);
    bool any_pair = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Ring& hole = polygon.holes[i];
        boxes[i] = ring_bounds(hole);
        const double area = ring_area(hole);
        usable[i] = boxes[i].is_finite() && std::isfinite(area) && area > 0.0;
    }
    // Boxes first: the outlines are compared only for a box within another.
    std::vector<std::vector<std::uint32_t>> holders(n);
    if (n <= kPairwiseHoles) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                if (i != j && usable[i] && usable[j] && box_within(boxes[i], boxes[j])) {
                    holders[i].push_back(static_cast<std::uint32_t>(j));
                    any_pair = true;
                }
            }
        }
    } else {
        const BoxGrid grid(boxes, kWithinSlack);
        for (std::size_t i = 0; i < n; ++i) {
            if (!usable[i]) continue;
            BoxGrid::Walk walk(grid, Point{boxes[i].min_x, boxes[i].min_y}, static_cast<std::uint32_t>(n));
            std::uint32_t j = 0;
            while (walk.next(j)) {
                if (j != i && usable[j] && box_within(boxes[i], boxes[j])) {
                    holders[i].push_back(j);
                    any_pair = true;
                }
            }
        }
    }
    if (!any_pair) return inside;

    std::vector<Ring> closed(n);
    const auto closed_hole = [&](std::size_t i) -> const Ring& {
        if (closed[i].empty()) closed[i] = close_ring(polygon.holes[i]);
        return closed[i];
    };
    std::vector<double> cuts;
    for (std::size_t i = 0; i < n; ++i) {
        for (const std::uint32_t j : holders[i]) {
            if (!ring_within(closed_hole(i), closed_hole(j), cuts)) continue;
            // The same outline twice holds itself both ways: not deeper.
            const bool both_ways = box_within(boxes[j], boxes[i]) && ring_within(closed_hole(j), closed_hole(i), cuts);
            if (!both_ways) {
                inside[i] = 1;
                break;
            }
        }
    }
    return inside;
}

}  // namespace

double Polygon::net_area() const {
    double area = ring_area(outer);
    // A lone hole cannot lie in another.
    const std::vector<char> deeper = holes.size() >= 2 ? holes_inside_holes(*this) : std::vector<char>();
    for (std::size_t i = 0; i < holes.size(); ++i) {
        if (!deeper.empty() && deeper[i]) continue;
        area -= ring_area(holes[i]);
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
