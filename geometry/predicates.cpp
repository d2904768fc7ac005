#include "geometry/predicates.hpp"

#include <cstddef>

namespace geom {

namespace {

constexpr double kEps = kGeometryEps;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A ring seen as its closed copy, without copying it: the stored points,
// then the first point again when the ring is not already closed.
struct ClosedRing {
    const Point* pts = nullptr;
    std::size_t n = 0;      // stored points
    std::size_t size = 0;   // points of the closed copy
    BoundingBox box;

    ClosedRing() = default;
    explicit ClosedRing(const Ring& ring) : pts(ring.data()), n(ring.size()) {
        if (n == 0) {
            return;
        }
        size = n + (point_distance(ring.front(), ring.back()) <= kEps ? 0 : 1);
    }

    const Point& operator[](std::size_t k) const { return k < n ? pts[k] : pts[0]; }
};

// The rings of one polygon, outer first, with their boxes. Small polygons
// (the usual case) need no allocation.
class RingSet {
public:
    explicit RingSet(const Polygon& polygon) {
        count_ = 1 + polygon.holes.size();
        if (count_ > kInline) {
            heap_.reserve(count_);
        }
        add(polygon.outer);
        for (const Ring& hole : polygon.holes) {
            add(hole);
        }
    }
    RingSet(const RingSet&) = delete;
    RingSet& operator=(const RingSet&) = delete;

    std::size_t count() const { return count_; }
    const ClosedRing& operator[](std::size_t i) const {
        return count_ > kInline ? heap_[i] : inline_[i];
    }
    const ClosedRing& outer() const { return (*this)[0]; }

private:
    static constexpr std::size_t kInline = 8;

    void add(const Ring& ring) {
        ClosedRing c(ring);
        c.box = ring_bounds(ring);
        if (count_ > kInline) {
            heap_.push_back(c);
        } else {
            inline_[filled_++] = c;
        }
    }

    std::size_t count_ = 0;
    std::size_t filled_ = 0;
    ClosedRing inline_[kInline];
    std::vector<ClosedRing> heap_;
};

bool strict_overlap(const BoundingBox& a, const BoundingBox& b) {
    return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
}

BoundingBox edge_box(const Point& a, const Point& b) {
    BoundingBox box;
    detail::span(a.x, b.x, box.min_x, box.max_x);
    detail::span(a.y, b.y, box.min_y, box.max_y);
    return box;
}

// Distance between two boxes along the axes, each gap floored at 0.
double box_gap(const BoundingBox& a, const BoundingBox& b) {
    double gx = std::max(b.min_x - a.max_x, a.min_x - b.max_x);
    double gy = std::max(b.min_y - a.max_y, a.min_y - b.max_y);
    if (gx < 0.0) gx = 0.0;
    if (gy < 0.0) gy = 0.0;
    return std::sqrt(gx * gx + gy * gy);
}

// Calls visit(a1, a2, box of a1-a2, b1, b2) for every edge of a against
// every edge of b, a's edges outside; stops at the first visit that returns
// true and returns whether one did.
template <class Visit>
bool any_edge_pair(const ClosedRing& a, const ClosedRing& b, Visit visit) {
    for (std::size_t i = 1; i < a.size; ++i) {
        const Point& a1 = a[i - 1];
        const Point& a2 = a[i];
        const BoundingBox ea = edge_box(a1, a2);
        for (std::size_t j = 1; j < b.size; ++j) {
            if (visit(a1, a2, ea, b[j - 1], b[j])) {
                return true;
            }
        }
    }
    return false;
}

// Where a horizontal ray at height py crosses the edge from prev to cur, as
// the point test reckons it. The tolerance in the denominator keeps
// horizontal edges finite. Monotone in py (each step rounds monotonically).
inline double crossing_x(double py, const Point& cur, const Point& prev) {
    return (py - cur.y) * (prev.x - cur.x) / (prev.y - cur.y + kEps) + cur.x;
}

// Which side of the edge's line p lies on, as the point test reckons it
// (near 0: on the line). Monotone in p.x and in p.y.
inline double edge_cross(const Point& p, const Point& cur, const Point& prev) {
    return (p.y - cur.y) * (prev.x - cur.x) - (p.x - cur.x) * (prev.y - cur.y);
}

bool in_closed_ring(const Point& p, const ClosedRing& ring) {
    if (ring.n == 0) {
        return false;
    }
    const double px = p.x;
    const double py = p.y;
    bool inside = false;
    const Point* prev = &ring[ring.size - 1];
    for (std::size_t k = 0; k < ring.size; ++k) {
        const Point& cur = ring[k];
        const double xi = cur.x, yi = cur.y, xj = prev->x, yj = prev->y;
        if (!(std::fabs(edge_cross(p, cur, *prev)) > kEps) && std::min(xi, xj) - kEps <= px &&
            px <= std::max(xi, xj) + kEps && std::min(yi, yj) - kEps <= py &&
            py <= std::max(yi, yj) + kEps) {
            return true;
        }
        if ((py < yj) != (py < yi) && px < crossing_x(py, cur, *prev)) {
            inside = !inside;
        }
        prev = &cur;
    }
    return inside;
}

bool in_ring_set(const Point& p, const RingSet& set) {
    if (!in_closed_ring(p, set.outer())) {
        return false;
    }
    for (std::size_t h = 1; h < set.count(); ++h) {
        const ClosedRing& hole = set[h];
        if (hole.n == 0) {
            continue;
        }
        const BoundingBox& b = hole.box;
        if (b.min_x - kEps <= p.x && p.x <= b.max_x + kEps && b.min_y - kEps <= p.y &&
            p.y <= b.max_y + kEps && in_closed_ring(p, hole)) {
            return false;
        }
    }
    return true;
}

bool outline_point_inside(const ClosedRing& c, const RingSet& b) {
    if (c.size < 2) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < c.size; ++i) {
        const Point& p = c[i];
        const Point& q = c[i + 1];
        if (in_ring_set(p, b)) {
            return true;
        }
        if (in_ring_set(Point{(p.x + q.x) * 0.5, (p.y + q.y) * 0.5}, b)) {
            return true;
        }
    }
    return false;
}

bool sets_intersect(const RingSet& a, const RingSet& b) {
    if (!strict_overlap(a.outer().box, b.outer().box)) {
        return false;
    }
    for (std::size_t ra = 0; ra < a.count(); ++ra) {
        const ClosedRing& ca = a[ra];
        for (std::size_t rb = 0; rb < b.count(); ++rb) {
            const ClosedRing& cb = b[rb];
            if (!strict_overlap(ca.box, cb.box) || ca.size < 2 || cb.size < 2) {
                continue;
            }
            const bool crossing = any_edge_pair(
                ca, cb,
                [](const Point& a1, const Point& a2, const BoundingBox& ea, const Point& b1,
                   const Point& b2) {
                    return strict_overlap(ea, edge_box(b1, b2)) &&
                           segments_intersect(a1, a2, b1, b2);
                });
            if (crossing) {
                return true;
            }
        }
    }
    return outline_point_inside(a.outer(), b) || outline_point_inside(b.outer(), a);
}

}  // namespace

bool point_in_ring(const Point& p, const Ring& ring) { return in_closed_ring(p, ClosedRing(ring)); }

// The point test counts the crossings of edge k (prev to cur) when
// (py < prev.y) != (py < cur.y) and px < crossing_x(py), and answers inside
// at once for a point in an edge's box grown by kEps and near its line. For
// the points of a row of cells an edge is taken as
// - never counted: no height of the row is within its rise, or its crossing
//   at the lowest and highest such heights (and so, being monotone, at every
//   height between) lies at or left of the cell;
// - counted wherever it rises past the height (`sure`): its crossing at
//   those heights lies right of the cell;
// - else it leaves the cell without an answer, as does a grown box touching
//   it unless the cell's four corners are off its line by more than kEps.
// A run of sure edges (level edges, never counted, may be taken as sure or
// not) counts crossings as its two end points lie above or below the
// height, so a cell also has no answer where a run ends at a point whose
// height lies inside the row. Elsewhere every point of a cell counts the same
// crossings as the bottom of its row.
RingRaster::RingRaster(const Ring& ring, std::size_t cells) {
    const BoundingBox box = ring_bounds(ring);
    constexpr double kLargest = 1e150;  // no product of two differences overflows
    if (ring.empty() || cells == 0 || !ring_is_finite(ring) ||
        std::max(std::max(std::fabs(box.min_x), std::fabs(box.max_x)),
                 std::max(std::fabs(box.min_y), std::fabs(box.max_y))) > kLargest) {
        return;
    }
    n_ = cells;
    x0_ = box.min_x;
    y0_ = box.min_y;
    width_ = box.width();
    height_ = box.height();
    x_scale_ = width_ > 0.0 ? static_cast<double>(n_) / width_ : 0.0;
    y_scale_ = height_ > 0.0 ? static_cast<double>(n_) / height_ : 0.0;
    std::vector<double> xs;  // cell sides, n_ + 1, rising
    std::vector<double> ys;
    for (std::size_t c = 0; c <= n_; ++c) {
        xs.push_back(side(x0_, width_, c));
        ys.push_back(side(y0_, height_, c));
    }
    const ClosedRing closed(ring);
    const std::size_t m = closed.size;
    std::vector<char> open(n_ * n_, 0);
    std::vector<std::vector<double>> counted(n_);  // per row: from of the edges crossed at its bottom
    // The rows, or columns, meeting [v0, v1]: [first, last).
    const auto span = [](const std::vector<double>& sides, double v0, double v1) {
        const auto first = std::lower_bound(sides.begin() + 1, sides.end(), v0) - (sides.begin() + 1);
        const auto last = std::upper_bound(sides.begin(), sides.end() - 1, v1) - sides.begin();
        return std::pair<std::size_t, std::size_t>(static_cast<std::size_t>(first),
                                                   static_cast<std::size_t>(std::max(first, last)));
    };
    // Leaves the cells of row r meeting [x0, x1] without an answer.
    const auto leave = [&](std::size_t r, double x0, double x1) {
        const auto [first, last] = span(xs, x0, x1);
        std::fill(open.begin() + static_cast<std::ptrdiff_t>(r * n_ + first),
                  open.begin() + static_cast<std::ptrdiff_t>(r * n_ + last), 1);
    };
    // Where edge k may cross the rays of row r: [from, to], both -inf when it
    // crosses none (it is sure to be counted in the cells ending left of
    // from). Only the heights within its rise count; being monotone, the
    // crossing lies within the bounds at every height between. False when it
    // leaves the whole row without an answer.
    const auto crossings = [&](std::size_t k, std::size_t r, double& from, double& to) {
        const Point& cur = closed[k];
        const Point& prev = closed[k == 0 ? m - 1 : k - 1];
        const double ylo = std::min(cur.y, prev.y);
        const double yhi = std::max(cur.y, prev.y);
        from = -kInf;
        to = -kInf;
        if (!(ylo < yhi && ylo <= ys[r + 1] && ys[r] < yhi)) return true;
        const double a = crossing_x(std::max(ys[r], ylo), cur, prev);
        const double b = crossing_x(std::min(ys[r + 1], yhi), cur, prev);
        if (prev.y - cur.y + kEps == 0.0 || std::isnan(a) || std::isnan(b)) return false;
        from = std::min(a, b);
        to = std::max(a, b);
        return true;
    };
    for (std::size_t k = 0; k < m; ++k) {
        const Point& cur = closed[k];
        const Point& prev = closed[k == 0 ? m - 1 : k - 1];
        const auto [r0, r1] = span(ys, std::min(cur.y, prev.y) - kEps, std::max(cur.y, prev.y) + kEps);
        const auto [c0, c1] = span(xs, std::min(cur.x, prev.x) - kEps, std::max(cur.x, prev.x) + kEps);
        for (std::size_t r = r0; r < r1; ++r) {
            for (std::size_t c = c0; c < c1; ++c) {
                // Off the edge's line by more than kEps at the four corners,
                // and so all over the cell.
                const auto cross_at = [&](double x, double y) { return edge_cross(Point{x, y}, cur, prev); };
                const double s00 = cross_at(xs[c], ys[r]), s10 = cross_at(xs[c + 1], ys[r]);
                const double s01 = cross_at(xs[c], ys[r + 1]), s11 = cross_at(xs[c + 1], ys[r + 1]);
                const bool off = (s00 > kEps && s10 > kEps && s01 > kEps && s11 > kEps) ||
                                 (s00 < -kEps && s10 < -kEps && s01 < -kEps && s11 < -kEps);
                if (!off) open[r * n_ + c] = 1;
            }
            double from = 0.0;
            double to = 0.0;
            if (!crossings(k, r, from, to)) {
                leave(r, -kInf, kInf);
                continue;
            }
            if (from == -kInf) continue;
            leave(r, from, to);
            if ((ys[r] < prev.y) != (ys[r] < cur.y)) counted[r].push_back(from);
        }
    }
    // Level edges are never counted, so a run of sure edges goes on across
    // them: each edge that rises or falls is paired with the next such edge.
    const auto level = [&](std::size_t k) { return closed[k].y == closed[k == 0 ? m - 1 : k - 1].y; };
    for (std::size_t k = 0; k < m; ++k) {
        if (level(k)) continue;
        std::size_t next = k + 1 == m ? 0 : k + 1;
        while (level(next)) next = next + 1 == m ? 0 : next + 1;
        const double y = closed[k].y;
        const auto [r0, r1] = span(ys, y, y);
        for (std::size_t r = r0; r < r1; ++r) {
            if (!(ys[r] < y && y <= ys[r + 1])) continue;
            double a = 0.0;
            double b = 0.0;
            double unused = 0.0;
            if (!crossings(k, r, a, unused) || !crossings(next, r, b, unused)) continue;  // already left open
            leave(r, std::min(a, b), std::max(a, b));
        }
    }
    answers_.assign(n_ * n_, kUnknown);
    for (std::size_t r = 0; r < n_; ++r) {
        std::vector<double>& row = counted[r];
        std::sort(row.begin(), row.end());
        for (std::size_t c = 0; c < n_; ++c) {
            if (open[r * n_ + c]) continue;
            const auto crossed = row.end() - std::upper_bound(row.begin(), row.end(), xs[c + 1]);
            answers_[r * n_ + c] = crossed % 2 == 1 ? kInside : kOutside;
        }
    }
}

bool point_in_polygon(const Point& p, const Polygon& polygon) {
    return in_ring_set(p, RingSet(polygon));
}

std::vector<const Ring*> polygon_rings(const Polygon& polygon) {
    std::vector<const Ring*> rings;
    rings.reserve(1 + polygon.holes.size());
    rings.push_back(&polygon.outer);
    for (const Ring& hole : polygon.holes) {
        rings.push_back(&hole);
    }
    return rings;
}

bool polygons_intersect(const Polygon& a, const Polygon& b) {
    // Most calls end at the outer boxes; look at the holes only past them.
    if (!strict_overlap(polygon_bounds(a), polygon_bounds(b))) {
        return false;
    }
    return sets_intersect(RingSet(a), RingSet(b));
}

bool any_outline_point_inside(const Polygon& a, const Polygon& b) {
    return outline_point_inside(ClosedRing(a.outer), RingSet(b));
}

double polygon_distance(const Polygon& a, const Polygon& b) {
    const RingSet sa(a);
    const RingSet sb(b);
    if (sets_intersect(sa, sb)) {
        return 0.0;
    }
    double best = kInf;
    for (std::size_t ra = 0; ra < sa.count(); ++ra) {
        const ClosedRing& ca = sa[ra];
        for (std::size_t rb = 0; rb < sb.count(); ++rb) {
            const ClosedRing& cb = sb[rb];
            if (box_gap(ca.box, cb.box) >= best) {
                continue;
            }
            if (ca.size < 2) {
                continue;
            }
            double pair_best = best;
            if (cb.size >= 2) {
                any_edge_pair(ca, cb,
                              [&pair_best](const Point& a1, const Point& a2, const BoundingBox& ea,
                                           const Point& b1, const Point& b2) {
                                  if (box_gap(ea, edge_box(b1, b2)) >= pair_best) {
                                      return false;
                                  }
                                  pair_best = std::min(segment_distance(a1, a2, b1, b2), pair_best);
                                  return false;
                              });
            }
            best = std::min(pair_best, best);
        }
    }
    return best;
}

}  // namespace geom
