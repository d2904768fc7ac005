#pragma once

// Containment, intersection and distance, all with the tolerance 1e-7 and on
// closed copies of the rings.

#include "geometry/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace geom {

namespace detail {
// Extent of two coordinates as a box sees it: plain comparisons from the
// empty box, so a NaN coordinate is passed over.
inline void span(double a, double b, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -std::numeric_limits<double>::infinity();
    if (a < lo) lo = a;
    if (a > hi) hi = a;
    if (b < lo) lo = b;
    if (b > hi) hi = b;
}
}  // namespace detail

bool point_in_ring(const Point& p, const Ring& ring);

// point_in_ring answered from a grid of cells over the ring's box, for a ring
// asked about many points. A cell gets an answer only when every one of its
// points gets that same answer from point_in_ring: no edge comes within 1e-7
// of it, and no crossing of a horizontal ray through it comes or goes within
// it. The other cells, and points off the grid, have no answer.
class RingRaster {
public:
    enum Answer : std::uint8_t { kUnknown, kOutside, kInside };

    RingRaster() = default;
    explicit RingRaster(const Ring& ring, std::size_t cells = 32);
    Answer at(const Point& p) const {
        if (n_ == 0) return kUnknown;
        const std::size_t x = cell(x0_, width_, x_scale_, p.x);
        const std::size_t y = cell(y0_, height_, y_scale_, p.y);
        return x == n_ || y == n_ ? kUnknown : answers_[y * n_ + x];
    }

private:
    // Side c of the cells from lo over a span w; the sides rise with c.
    double side(double lo, double w, std::size_t c) const {
        return lo + w * static_cast<double>(c) / static_cast<double>(n_);
    }
    // A cell whose closed sides hold v (a guess by scaling, then checked), or
    // n_ when v is off the grid. Reads nothing but the grid's bounds.
    std::size_t cell(double lo, double w, double scale, double v) const {
        if (!(lo <= v && v <= side(lo, w, n_))) return n_;
        const double guess = (v - lo) * scale;
        std::size_t c = guess > 0.0 ? std::min(static_cast<std::size_t>(guess), n_ - 1) : 0;
        while (c > 0 && v < side(lo, w, c)) --c;
        while (c + 1 < n_ && v > side(lo, w, c + 1)) ++c;
        return c;
    }

    std::size_t n_ = 0;  // cells a side; 0 without a grid
    double x0_ = 0.0;    // the ring's box
    double y0_ = 0.0;
    double width_ = 0.0;
    double height_ = 0.0;
    double x_scale_ = 0.0;  // cells per unit
    double y_scale_ = 0.0;
    std::vector<Answer> answers_;  // row by row
};

// Inside or on the outer ring and not inside or on any hole.
bool point_in_polygon(const Point& p, const Polygon& polygon);
// The segments cross or touch within 1e-7; a NaN orientation counts as
// touching, but a NaN point still has to lie in the other segment's box.
inline bool segments_intersect(const Point& p1, const Point& p2, const Point& q1,
                               const Point& q2) {
    // Which side of the other segment's line each endpoint lies on (the
    // cross product; near 0: on the line).
    const double q1_side = (p2.x - p1.x) * (q1.y - p1.y) - (q1.x - p1.x) * (p2.y - p1.y);
    const double q2_side = (p2.x - p1.x) * (q2.y - p1.y) - (q2.x - p1.x) * (p2.y - p1.y);
    const double p1_side = (q2.x - q1.x) * (p1.y - q1.y) - (p1.x - q1.x) * (q2.y - q1.y);
    const double p2_side = (q2.x - q1.x) * (p2.y - q1.y) - (p2.x - q1.x) * (q2.y - q1.y);
    if (((q1_side > kGeometryEps && q2_side < -kGeometryEps) ||
         (q1_side < -kGeometryEps && q2_side > kGeometryEps)) &&
        ((p1_side > kGeometryEps && p2_side < -kGeometryEps) ||
         (p1_side < -kGeometryEps && p2_side > kGeometryEps))) {
        return true;
    }
    // Endpoint on the other segment: near its line and inside its box grown
    // by the tolerance.
    const auto on_segment = [](double side, const Point& end, const Point& s1, const Point& s2) {
        if (std::fabs(side) > kGeometryEps) {
            return false;
        }
        double lo = 0.0, hi = 0.0;
        detail::span(s1.x, s2.x, lo, hi);
        if (!(lo - kGeometryEps <= end.x && end.x <= hi + kGeometryEps)) {
            return false;
        }
        detail::span(s1.y, s2.y, lo, hi);
        return lo - kGeometryEps <= end.y && end.y <= hi + kGeometryEps;
    };
    return on_segment(q1_side, q1, p1, p2) || on_segment(q2_side, q2, p1, p2) ||
           on_segment(p1_side, p1, q1, q2) || on_segment(p2_side, p2, q1, q2);
}

// Distance from p to the segment s1->s2; a segment whose squared length is
// at most 1e-7 counts as the point s1.
inline double point_segment_distance(const Point& p, const Point& s1, const Point& s2) {
    const double vx = s2.x - s1.x;
    const double vy = s2.y - s1.y;
    const double len2 = vx * vx + vy * vy;
    if (len2 <= kGeometryEps) {
        return point_distance(p, s1);
    }
    double t = ((p.x - s1.x) * vx + (p.y - s1.y) * vy) / len2;
    if (t < 0.0) {
        t = 0.0;
    } else if (t > 1.0) {
        t = 1.0;
    }
    return point_distance(p, Point{s1.x + t * vx, s1.y + t * vy});
}

// 0 when the segments intersect, else the smallest endpoint-to-segment
// distance.
inline double segment_distance(const Point& a1, const Point& a2, const Point& b1,
                               const Point& b2) {
    if (segments_intersect(a1, a2, b1, b2)) {
        return 0.0;
    }
    const double d1 = point_segment_distance(a1, b1, b2);
    const double d2 = point_segment_distance(a2, b1, b2);
    const double d3 = point_segment_distance(b1, a1, a2);
    const double d4 = point_segment_distance(b2, a1, a2);
    return std::min(std::min(std::min(d1, d2), d3), d4);
}

// Outer ring first, then the holes in order; valid while the polygon lives.
std::vector<const Ring*> polygon_rings(const Polygon& polygon);
bool polygons_intersect(const Polygon& a, const Polygon& b);
bool any_outline_point_inside(const Polygon& a, const Polygon& b);
// 0 when the polygons intersect, +infinity when either has no edge.
double polygon_distance(const Polygon& a, const Polygon& b);

}  // namespace geom
