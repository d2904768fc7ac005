#include "dxf/part_builder.hpp"

#include "dxf/file_collection.hpp"
#include "dxf/paths.hpp"
#include "engine/deterministic.hpp"
#include "engine/placement_geometry.hpp"
#include "geometry/box_grid.hpp"
#include "geometry/predicates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace plv {
namespace {

// ---- Chaining ---------------------------------------------------------------
//
// The rule: take the first pending chain, then repeatedly join the first
// pending chain (in file order) that meets one of its ends, testing the four
// end pairings in a fixed order (join_test). A full scan stops at the pending
// chain of smallest index with an end within tol of either end of the current
// chain, so two look-ups of "the smallest pending chain with an end within tol
// of this point" find it without scanning every chain.

// Which of the four pairings joins c to the chain with ends first and last,
// in the order they are tried; 0 when none does.
int join_test(const geom::Point& first, const geom::Point& last, const geom::Ring& c, double tol) {
    const auto within = [tol](const geom::Point& a, const geom::Point& b) { return geom::point_distance(a, b) <= tol; };
    if (within(last, c.front())) return 1;
    if (within(last, c.back())) return 2;
    if (within(first, c.back())) return 3;
    if (within(first, c.front())) return 4;
    return 0;
}

// A chain end: 2 * chain index, plus 1 for its last point.
struct End {
    double x;
    double y;
    std::uint32_t slot;
};

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

geom::BoundingBox point_box(const geom::Point& p) { return geom::BoundingBox{p.x, p.y, p.x, p.y}; }

// The distance from p to the nearest point of the box (0 inside it).
double distance_to_box(const geom::BoundingBox& box, const geom::Point& p) {
    const double nx = std::max({box.min_x - p.x, p.x - box.max_x, 0.0});
    const double ny = std::max({box.min_y - p.y, p.y - box.max_y, 0.0});
    return geom::point_distance(geom::Point{nx, ny}, geom::Point{0.0, 0.0});
}

// A node of a tree of boxes over a range of items.
struct BoxNode {
    geom::BoundingBox box;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::uint32_t parent = kNone;
};

// Builds the tree over items[begin, end), root first: each node takes the box
// of its items (add_to_box) and, above leaf_size items, is split at the
// median of their centres along its wider side, so that the depth stays near
// log2 of the count, far below the look-ups' stack size. Returns the node.
template <class Item, class AddToBox, class Centre>
std::uint32_t build_box_tree(std::vector<BoxNode>& nodes, std::vector<Item>& items, std::uint32_t begin,
                             std::uint32_t end, std::uint32_t parent, std::uint32_t leaf_size,
                             const AddToBox& add_to_box, const Centre& centre) {
    const auto id = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
    BoxNode node;
    node.begin = begin;
    node.end = end;
    node.parent = parent;
    for (std::uint32_t e = begin; e < end; ++e) add_to_box(node.box, items[e]);
    if (end - begin > leaf_size) {
        const std::uint32_t mid = begin + (end - begin) / 2;
        const bool by_x = node.box.max_x - node.box.min_x >= node.box.max_y - node.box.min_y;
        std::nth_element(items.begin() + begin, items.begin() + mid, items.begin() + end,
                         [&centre, by_x](const Item& a, const Item& b) {
                             const geom::Point ca = centre(a);
                             const geom::Point cb = centre(b);
                             return by_x ? ca.x < cb.x : ca.y < cb.y;
                         });
        node.left = build_box_tree(nodes, items, begin, mid, id, leaf_size, add_to_box, centre);
        node.right = build_box_tree(nodes, items, mid, end, id, leaf_size, add_to_box, centre);
    }
    nodes[id] = node;
    return id;
}

// Ends in a k-d tree built once by median splits, every node with the box of
// its ends and the smallest pending chain index below it. A look-up goes down
// the child with the smaller index first, skips every subtree whose box is
// farther than tol or holds no chain below the best found, and takes the
// smallest index of a subtree whose box lies within tol as a whole, so ends
// that coincide or crowd one spot cost about the depth of the tree; only
// boxes that the circle of radius tol cuts are opened.
class EndTree {
public:
    EndTree(std::vector<End> ends, std::size_t chains, const std::vector<char>& pending)
        : pending_(&pending), ends_(std::move(ends)) {
        if (ends_.empty()) return;
        leaf_of_.assign(2 * chains, kNone);
        nodes_.reserve(2 * (ends_.size() / kLeafSize + 1));
        build_box_tree(
            nodes_, ends_, 0, static_cast<std::uint32_t>(ends_.size()), kNone, kLeafSize,
            [](geom::BoundingBox& box, const End& e) { box = geom::box_union(box, point_box(geom::Point{e.x, e.y})); },
            [](const End& e) { return geom::Point{e.x, e.y}; });
        min_pending_.assign(nodes_.size(), kNone);
        for (std::uint32_t id = 0; id < nodes_.size(); ++id) {
            const BoxNode& node = nodes_[id];
            for (std::uint32_t e = node.begin; e < node.end; ++e) {
                min_pending_[id] = std::min(min_pending_[id], ends_[e].slot / 2);
                if (node.left == kNone) leaf_of_[ends_[e].slot] = id;
            }
        }
    }

    // Lowers best to the smallest pending chain index below it with an end
    // within tol of p.
    void find(const geom::Point& p, double tol, std::size_t& best, std::size_t& steps) const {
        if (nodes_.empty()) return;
        std::uint32_t stack[128];
        std::size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const std::uint32_t id = stack[--top];
            const BoxNode& node = nodes_[id];
            if (min_pending_[id] >= best) continue;
            ++steps;
            // The distance from p to the nearest and to the farthest point of
            // the box; rounding is monotone, so no end of the box is nearer
            // than the first and none is farther than the second.
            if (distance_to_box(node.box, p) > tol) continue;
            const double fx = std::max(node.box.max_x - p.x, p.x - node.box.min_x);
            const double fy = std::max(node.box.max_y - p.y, p.y - node.box.min_y);
            if (geom::point_distance(geom::Point{fx, fy}, geom::Point{0.0, 0.0}) <= tol) {
                // Every end of the box is within tol: its smallest pending chain is it.
                best = min_pending_[id];
                continue;
            }
            if (node.left == kNone) {
                for (std::uint32_t e = node.begin; e < node.end; ++e) {
                    const std::uint32_t chain = ends_[e].slot / 2;
                    if (!(*pending_)[chain]) continue;
                    ++steps;
                    if (chain >= best) continue;
                    if (geom::point_distance(p, geom::Point{ends_[e].x, ends_[e].y}) <= tol) best = chain;
                }
                continue;
            }
            // Pushed last, popped first: the child that may hold the smaller index.
            const bool left_first = min_pending_[node.left] <= min_pending_[node.right];
            stack[top++] = left_first ? node.right : node.left;
            stack[top++] = left_first ? node.left : node.right;
        }
    }

    // Call once a chain is no longer pending: its ends stop counting.
    void remove(std::size_t chain) {
        if (nodes_.empty()) return;
        for (std::size_t slot = 2 * chain; slot < 2 * chain + 2; ++slot) {
            std::uint32_t n = leaf_of_[slot];
            if (n == kNone) continue;
            const BoxNode& leaf = nodes_[n];
            min_pending_[n] = kNone;
            for (std::uint32_t e = leaf.begin; e < leaf.end; ++e) {
                const std::uint32_t c = ends_[e].slot / 2;
                if ((*pending_)[c]) min_pending_[n] = std::min(min_pending_[n], c);
            }
            for (n = leaf.parent; n != kNone; n = nodes_[n].parent) {
                const BoxNode& up = nodes_[n];
                const std::uint32_t m = std::min(min_pending_[up.left], min_pending_[up.right]);
                if (m == min_pending_[n]) break;
                min_pending_[n] = m;
            }
        }
    }

private:
    static constexpr std::uint32_t kLeafSize = 8;

    const std::vector<char>* pending_;
    std::vector<End> ends_;
    std::vector<BoxNode> nodes_;
    std::vector<std::uint32_t> min_pending_;  // per node: the smallest pending chain below it
    std::vector<std::uint32_t> leaf_of_;
};

// Cell of a coordinate: floor(v / size), kept as a double so that every
// finite coordinate has one (far out, where the quotient is beyond the
// integers, the cells are simply the representable quotients). Only its
// monotony counts, so the quotient may be a product by the inverse.
double cell_of(double v, double inverse_size) { return std::floor(v * inverse_size) + 0.0; }

struct CellKey {
    double x;
    double y;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y; }
};

std::uint64_t cell_hash(const CellKey& k) {
    std::uint64_t bx = 0;
    std::uint64_t by = 0;
    std::memcpy(&bx, &k.x, sizeof bx);
    std::memcpy(&by, &k.y, sizeof by);
    std::uint64_t h = bx * 0x9E3779B97F4A7C15ULL;
    h ^= by + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 29);
}

// The next cell up: the next integer, or far out the next quotient (the
// ranges hold at most a few of either; an infinite quotient is the last).
double next_cell(double c) {
    const double up = c + 1.0;
    return up > c ? up : std::nextafter(c, HUGE_VAL);
}

struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const { return static_cast<std::size_t>(cell_hash(k)); }
};

// Chain ends by grid cell (cells of twice the tolerance), built once: an
// open-addressing table from cell to a slice of one end array, each slice in
// chain order. Chains that are no longer pending are dropped from a slice when
// it is next read. The ends of a crowded cell (duplicated entities, ends
// packed into one spot) go to an EndTree instead, so that no look-up reads
// more than a few ends of any cell.
class EndGrid {
public:
    EndGrid(const std::vector<geom::Ring>& chains, const std::vector<char>& pending, double tol)
        : pending_(pending), tol_(tol), inverse_cell_(1.0 / (2.0 * tol)), tree_({}, 0, pending) {
        std::size_t ends = 0;
        for (const auto& c : chains) ends += c.empty() ? 0 : 2;
        // Ends that meet share a cell, so a drawing of closed outlines has
        // about half as many cells as ends: the table starts with one slot an
        // end and doubles whenever it is half full.
        std::size_t cap = 16;
        while (cap < ends) cap *= 2;
        mask_ = cap - 1;
        slots_.assign(cap, Slot{});
        // Count per cell, then lay the cells out one after another. Ends that
        // are not finite are left out: they are within tol of nothing.
        std::vector<std::uint32_t> cell_of_end;
        cell_of_end.reserve(ends);
        for (const auto& c : chains) {
            if (c.empty()) continue;
            for (const geom::Point* p : {&c.front(), &c.back()}) {
                std::uint32_t cell = kNone;
                if (std::isfinite(p->x) && std::isfinite(p->y)) {
                    cell = find_or_add(CellKey{cell_of(p->x, inverse_cell_), cell_of(p->y, inverse_cell_)});
                    ++cells_[cell].count;
                }
                cell_of_end.push_back(cell);
            }
        }
        std::uint32_t offset = 0;
        for (Cell& c : cells_) {
            c.crowded = c.count > kCrowded;
            c.start = offset;
            if (!c.crowded) offset += c.count;
            c.count = 0;
        }
        ids_.resize(offset);
        std::vector<End> crowded;
        std::size_t e = 0;
        for (std::size_t i = 0; i < chains.size(); ++i) {
            if (chains[i].empty()) continue;
            for (std::uint32_t k = 0; k < 2; ++k) {
                const std::uint32_t cell = cell_of_end[e++];
                if (cell == kNone) continue;
                const geom::Point& p = k == 0 ? chains[i].front() : chains[i].back();
                const End end{p.x, p.y, static_cast<std::uint32_t>(2 * i + k)};
                Cell& c = cells_[cell];
                if (c.crowded) {
                    crowded.push_back(end);
                } else {
                    ids_[c.start + c.count++] = end;
                }
            }
        }
        if (!crowded.empty()) tree_ = EndTree(std::move(crowded), chains.size(), pending);
    }

    // Lowers best to the smallest pending chain index below it with an end
    // within tol of p.
    void find(const geom::Point& p, std::size_t& best, std::size_t& steps) {
        if (!(std::isfinite(p.x) && std::isfinite(p.y))) return;
        // An end within tol lies between p - tol and p + tol on each axis, so
        // in a cell between theirs; widened by half, so that the rounding of
        // p +- tol cannot narrow the range.
        const double x0 = cell_of(p.x - 1.5 * tol_, inverse_cell_), x1 = cell_of(p.x + 1.5 * tol_, inverse_cell_);
        const double y0 = cell_of(p.y - 1.5 * tol_, inverse_cell_), y1 = cell_of(p.y + 1.5 * tol_, inverse_cell_);
        bool crowded = false;
        for (double x = x0;; x = next_cell(x)) {
            for (double y = y0;; y = next_cell(y)) {
                crowded = scan_cell(CellKey{x, y}, p, best, steps) || crowded;
                if (!(y < y1)) break;
            }
            if (!(x < x1)) break;
        }
        if (crowded) tree_.find(p, tol_, best, steps);
    }

    void remove(std::size_t chain) { tree_.remove(chain); }

private:
    // Reads one cell's pending ends, lowering best; true when the cell is a
    // crowded one, whose ends are in the tree.
    bool scan_cell(const CellKey& key, const geom::Point& p, std::size_t& best, std::size_t& steps) {
        const std::uint32_t cell = find(key);
        if (cell == kNone) return false;
        Cell& c = cells_[cell];
        if (c.crowded) return true;
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const End& end = ids_[c.start + i];
            const std::uint32_t chain = end.slot / 2;
            if (!pending_[chain]) continue;
            ids_[c.start + kept++] = end;
            ++steps;
            if (chain >= best) continue;
            if (geom::point_distance(p, geom::Point{end.x, end.y}) <= tol_) best = chain;
        }
        c.count = kept;
        return false;
    }

    static constexpr std::uint32_t kCrowded = 16;
    // A slot of the table: 8 bytes, the cell's key kept with the cell
    // (there are at most half as many cells as slots), and a part of the
    // key's hash, so that a probe reads a cell only when it may be the one.
    struct Slot {
        std::uint32_t cell = kNone;
        std::uint32_t tag = 0;
    };
    struct Cell {
        CellKey key{0, 0};
        std::uint32_t start = 0;
        std::uint32_t count = 0;
        bool crowded = false;
    };

    std::uint32_t find(const CellKey& k) const {
        const std::uint64_t h = cell_hash(k);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.cell == kNone) return kNone;
            if (s.tag == tag && cells_[s.cell].key == k) return s.cell;
        }
    }

    std::uint32_t find_or_add(const CellKey& k) {
        const std::uint64_t h = cell_hash(k);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.cell == kNone) {
                const auto id = static_cast<std::uint32_t>(cells_.size());
                s.cell = id;
                s.tag = tag;
                Cell cell;
                cell.key = k;
                cells_.push_back(cell);
                if (2 * cells_.size() > slots_.size()) grow();
                return id;
            }
            if (s.tag == tag && cells_[s.cell].key == k) return s.cell;
        }
    }

    void grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& o : old) {
            if (o.cell == kNone) continue;
            std::size_t i = cell_hash(cells_[o.cell].key) & mask_;
            while (slots_[i].cell != kNone) i = (i + 1) & mask_;
            slots_[i] = o;
        }
    }

    const std::vector<char>& pending_;
    double tol_;
    double inverse_cell_;
    std::size_t mask_ = 0;
    std::vector<Slot> slots_;
    std::vector<Cell> cells_;
    std::vector<End> ids_;
    EndTree tree_;
};

// The chain being built: points put in front are kept reversed in one
// vector, the rest in another, so joins at either end cost only the points
// they add. Both vectors are reused from chain to chain. Only the first point
// is ever dropped (a join at the front replaces it by the other chain's end),
// so the box of the points after it only grows, and with the first point it
// is the chain's box.
class GrowingChain {
public:
    void reset(const geom::Ring& first) {
        front_.clear();
        back_.assign(first.begin(), first.end());
        skip_ = 0;
        rest_ = geom::BoundingBox{};
        for (std::size_t i = 1; i < back_.size(); ++i) extend(back_[i]);
    }
    const geom::Point& first() const { return front_.empty() ? back_[skip_] : front_.back(); }
    const geom::Point& last() const { return back_.size() > skip_ ? back_.back() : front_.front(); }
    template <class It>
    void append(It b, It e) {
        for (It i = b; i != e; ++i) extend(*i);
        back_.insert(back_.end(), b, e);
    }
    void drop_first() {
        if (!front_.empty()) {
            front_.pop_back();
        } else {
            ++skip_;
        }
    }
    // Puts the range in front, keeping its order; its first point becomes
    // the chain's first.
    template <class It>
    void prepend(It b, It e) {
        while (e != b) {
            front_.push_back(*--e);
            if (e != b) extend(*e);
        }
    }
    // The chain has come back within tol of where it began, and is more than
    // a stub near its start (its box diagonal beyond twice tol): an outline
    // ends there, whatever else meets its ends.
    bool back_at_start(double tol) const {
        if (!(geom::point_distance(first(), last()) <= tol)) return false;
        const geom::BoundingBox box = geom::box_union(rest_, point_box(first()));
        return std::hypot(box.width(), box.height()) > 2.0 * tol;
    }
    void copy_to(geom::Ring& out) const {
        out.assign(front_.rbegin(), front_.rend());
        out.insert(out.end(), back_.begin() + static_cast<std::ptrdiff_t>(skip_), back_.end());
    }

private:
    void extend(const geom::Point& p) { rest_ = geom::box_union(rest_, point_box(p)); }

    std::vector<geom::Point> front_;  // reversed
    std::vector<geom::Point> back_;
    std::size_t skip_ = 0;  // points dropped from the start of back_
    geom::BoundingBox rest_;  // box of every point after the first
};

// A finished chain becomes a contour when its ends meet, or nearly meet for
// its size; its last point is replaced by its first. A chain no larger than
// a stub (box diagonal within twice tol) lies within tol of its box's centre:
// one point to the join rule, no outline (short entities left over where an
// outline came back to its start).
bool close_chain(geom::Ring& chain, double tol, double widest_gap, Contour& contour) {
    if (chain.size() < 4) return false;
    const geom::BoundingBox box = geom::ring_bounds(chain);
    const double diagonal = std::hypot(box.width(), box.height());
    if (diagonal <= 2.0 * tol) return false;
    const double gap = geom::point_distance(chain.front(), chain.back());
    bool closable = gap <= tol;
    if (!closable) {
        double length = 0.0;
        for (std::size_t i = 1; i < chain.size(); ++i) length += geom::point_distance(chain[i - 1], chain[i]);
        closable = length > 1e-6 && gap <= std::max(tol, std::min(diagonal * 0.08, std::min(length * 0.025, widest_gap)));
    }
    if (!closable) return false;
    chain.back() = chain.front();
    return make_contour(std::move(chain), contour, tol);
}

// ---- Repeated outlines --------------------------------------------------------
//
// An outline repeats another when every point of each lies within tol of the
// other's outline, whatever the start or direction of either. Their boxes
// then differ by at most tol on every side, so the outlines kept so far are
// found by the cell (twice tol wide) of their box's lower left corner, and
// only those whose boxes agree are read point by point, each point against a
// tree of the other's segments.

// The segments of a ring in a tree of boxes, so that a point finds a segment
// within tol of it by opening only the boxes within tol.
class SegmentTree {
public:
    explicit SegmentTree(const geom::Ring& ring) : ring_(ring) {
        const auto segments = static_cast<std::uint32_t>(ring.size() > 1 ? ring.size() - 1 : 0);
        order_.resize(segments);
        for (std::uint32_t i = 0; i < segments; ++i) order_[i] = i;
        if (segments == 0) return;
        build_box_tree(
            nodes_, order_, 0, segments, kNone, kLeafSize,
            [&ring](geom::BoundingBox& box, std::uint32_t s) {
                box = geom::box_union(geom::box_union(box, point_box(ring[s])), point_box(ring[s + 1]));
            },
            [&ring](std::uint32_t s) {
                return geom::Point{0.5 * ring[s].x + 0.5 * ring[s + 1].x, 0.5 * ring[s].y + 0.5 * ring[s + 1].y};
            });
    }

    bool near(const geom::Point& p, double tol, std::size_t& steps) const {
        if (nodes_.empty()) return false;
        std::uint32_t stack[128];
        std::size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const BoxNode& node = nodes_[stack[--top]];
            ++steps;
            if (distance_to_box(node.box, p) > tol) continue;
            if (node.left == kNone) {
                for (std::uint32_t e = node.begin; e < node.end; ++e) {
                    ++steps;
                    const std::uint32_t s = order_[e];
                    if (geom::point_segment_distance(p, ring_[s], ring_[s + 1]) <= tol) return true;
                }
                continue;
            }
            // The nearer child is pushed last, so read first.
            const bool left_nearer =
                distance_to_box(nodes_[node.left].box, p) <= distance_to_box(nodes_[node.right].box, p);
            stack[top++] = left_nearer ? node.right : node.left;
            stack[top++] = left_nearer ? node.left : node.right;
        }
        return false;
    }

private:
    static constexpr std::uint32_t kLeafSize = 8;

    const geom::Ring& ring_;
    std::vector<std::uint32_t> order_;
    std::vector<BoxNode> nodes_;
};

// Every point of the ring (its closing point aside) within tol of the
// other outline.
bool all_points_near(const geom::Ring& ring, const SegmentTree& other, double tol, std::size_t& steps) {
    const std::size_t count = ring.size() > 1 ? ring.size() - 1 : ring.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!other.near(ring[i], tol, steps)) return false;
    }
    return true;
}

// ---- Classification ---------------------------------------------------------
//
// The rule: the parent of a contour is, among the contours of larger area
// whose box (widened by 1e-4) holds its box and whose outline holds one of
// its test_points, the one of smallest area, the first in the list among
// equal areas. The list runs by falling area, so the parent is found by going back
// from the contour through the contours of larger area and stopping once an
// area with a holder is done. A parent's widened box holds the child's box
// minimum, so a grid over the boxes narrows that walk to the boxes holding
// that point; those are read in the same backward order.

struct Classified {
    Contour* contour;
    geom::BoundingBox box;
    bool box_finite;
};

// How far a child's box may poke out of its parent's.
constexpr double kBoxSlack = 1e-4;

bool box_within(const geom::BoundingBox& inner, const geom::BoundingBox& outer) {
    return inner.min_x >= outer.min_x - kBoxSlack && inner.max_x <= outer.max_x + kBoxSlack &&
           inner.min_y >= outer.min_y - kBoxSlack && inner.max_y <= outer.max_y + kBoxSlack;
}

// The points of which a holder must hold one (inside or on its outline): the
// mean of the ring's points without its closing point, then its first twelve
// vertices.
std::vector<geom::Point> test_points(const geom::Ring& inner) {
    std::vector<geom::Point> pts;
    const std::size_t count = inner.size() > 1 ? inner.size() - 1 : inner.size();
    if (count == 0) return pts;
    double sx = 0.0;
    double sy = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sx += inner[i].x;
        sy += inner[i].y;
    }
    pts.push_back(geom::Point{sx / static_cast<double>(count), sy / static_cast<double>(count)});
    pts.insert(pts.end(), inner.begin(), inner.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, 12)));
    return pts;
}

// The outlines of the candidate holders. An outline of many points that is
// asked again and again gets a grid of cells that answers most points at
// once, and has its edges put in horizontal bands, so that a point the grid
// leaves open reads the few edges of the point's band, not the whole
// outline: nested outlines that hold nothing (concentric slots) are each
// asked by every slot inside them. Most outlines are asked once or twice and
// keep no copy; the others are few.
class Holders {
public:
    explicit Holders(const std::vector<Classified>& items)
        : items_(items), asked_(items.size(), 0), rasters_(items.size()) {}

    // Whether outline j holds one of the points; adds to edges_read the
    // edges that the point tests read.
    bool holds_any(std::size_t j, const std::vector<geom::Point>& pts, std::size_t& edges_read) {
        // The grids of cells lie side by side and are read before anything
        // else of the outline: a grille asks thousands of outlines in turn.
        const geom::Ring* ring = nullptr;
        if (asked_[j] <= kAskedBeforeBands) {
            ring = &items_[j].contour->ring;
            if (ring->size() >= kBandedPoints && ++asked_[j] > kAskedBeforeBands) {
                rasters_[j] = geom::RingRaster(*ring);
                banded_.emplace(j, detail::build_shape_geometry(geom::Polygon{*ring, {}}));
            }
        }
        const detail::RingGeometry* banded = nullptr;
        for (const geom::Point& p : pts) {
            if (asked_[j] > kAskedBeforeBands) {
                const geom::RingRaster::Answer known = rasters_[j].at(p);
                if (known == geom::RingRaster::kInside) return true;
                if (known == geom::RingRaster::kOutside) continue;
                if (banded == nullptr) {
                    const detail::ShapeGeometry& geometry = banded_.at(j);
                    if (geometry.fast && geometry.rings[0].bands != 0) banded = &geometry.rings[0];
                }
            }
            if (banded != nullptr) {
                const std::size_t q = banded->band_of(p.y);
                edges_read += banded->band_start[q + 1] - banded->band_start[q];
                if (detail::point_in_ring_geometry(p, *banded)) return true;
            } else {
                if (ring == nullptr) ring = &items_[j].contour->ring;
                edges_read += ring->size();
                if (geom::point_in_ring(p, *ring)) return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t kBandedPoints = 64;
    static constexpr std::uint8_t kAskedBeforeBands = 4;
    const std::vector<Classified>& items_;
    std::vector<std::uint8_t> asked_;
    std::vector<geom::RingRaster> rasters_;  // empty until asked often
    std::unordered_map<std::size_t, detail::ShapeGeometry> banded_;
};

// An outline spanning more than the double range (finite area, a width
// beyond 1.8e308) overflows when moved to the origin; such a part could
// never be placed.
bool all_finite(const geom::Polygon& shape) {
    return geom::ring_is_finite(shape.outer) &&
           std::all_of(shape.holes.begin(), shape.holes.end(), geom::ring_is_finite);
}

}  // namespace

std::vector<Contour> join_chains(const std::vector<geom::Ring>& chains, double join_tolerance,
                                 std::size_t* lookup_steps, double mm_per_unit) {
    const double tol = std::max(join_tolerance, 0.001 / mm_per_unit);
    const double widest_gap = 5.0 / mm_per_unit;
    const std::size_t n = chains.size();
    std::vector<Contour> contours;
    std::vector<char> pending(n, 0);
    for (std::size_t i = 0; i < n; ++i) pending[i] = chains[i].empty() ? 0 : 1;
    EndGrid grid(chains, pending, tol);
    GrowingChain cur;
    geom::Ring finished;
    std::size_t steps = 0;

    std::size_t first_pending = 0;
    for (;;) {
        while (first_pending < n && !pending[first_pending]) ++first_pending;
        if (first_pending == n) break;
        pending[first_pending] = 0;
        grid.remove(first_pending);
        cur.reset(chains[first_pending]);

        // A chain that is already closed when taken ends there too.
        while (!cur.back_at_start(tol)) {
            std::size_t best = n;
            grid.find(cur.last(), best, steps);
            grid.find(cur.first(), best, steps);
            if (best == n) break;

            const geom::Ring& c = chains[best];
            const int test = join_test(cur.first(), cur.last(), c, tol);
            pending[best] = 0;
            grid.remove(best);
            switch (test) {
                case 1: cur.append(c.begin() + 1, c.end()); break;
                case 2: cur.append(c.rbegin() + 1, c.rend()); break;
                case 3:
                    cur.drop_first();
                    cur.prepend(c.begin(), c.end());
                    break;
                default:
                    cur.drop_first();
                    cur.prepend(c.rbegin(), c.rend());
                    break;
            }
        }

        cur.copy_to(finished);
        Contour contour;
        if (close_chain(finished, tol, widest_gap, contour)) contours.push_back(std::move(contour));
    }
    if (lookup_steps != nullptr) *lookup_steps = steps;
    return contours;
}

std::size_t drop_repeated_outlines(std::vector<Contour>& contours, double tol, std::size_t* work) {
    const std::size_t n = contours.size();
    std::vector<geom::BoundingBox> boxes(n);
    for (std::size_t i = 0; i < n; ++i) boxes[i] = geom::ring_bounds(contours[i].ring);
    std::vector<std::unique_ptr<SegmentTree>> trees(n);
    const auto tree = [&](std::size_t i) -> const SegmentTree& {
        if (!trees[i]) trees[i] = std::make_unique<SegmentTree>(contours[i].ring);
        return *trees[i];
    };
    // Kept outlines by the cell of their box's lower left corner, each cell a
    // list through `next`.
    const double inverse_cell = 1.0 / (2.0 * tol);
    std::unordered_map<CellKey, std::uint32_t, CellKeyHash> first_in_cell;
    std::vector<std::uint32_t> next(n, kNone);
    std::vector<char> keep(n, 1);
    std::size_t steps = 0;
    std::size_t dropped = 0;
    // Widened by half, so that the rounding of a box side cannot hide a repeat.
    const double reach = 1.5 * tol;
    const auto agree = [reach](const geom::BoundingBox& a, const geom::BoundingBox& b) {
        return std::abs(a.min_x - b.min_x) <= reach && std::abs(a.min_y - b.min_y) <= reach &&
               std::abs(a.max_x - b.max_x) <= reach && std::abs(a.max_y - b.max_y) <= reach;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const geom::BoundingBox& box = boxes[i];
        // An outline that is not finite repeats nothing, and nothing repeats it.
        if (!box.is_finite()) continue;
        const double x0 = cell_of(box.min_x - reach, inverse_cell), x1 = cell_of(box.min_x + reach, inverse_cell);
        const double y0 = cell_of(box.min_y - reach, inverse_cell), y1 = cell_of(box.min_y + reach, inverse_cell);
        bool repeated = false;
        for (double x = x0; !repeated; x = next_cell(x)) {
            for (double y = y0; !repeated; y = next_cell(y)) {
                const auto it = first_in_cell.find(CellKey{x, y});
                for (std::uint32_t j = it == first_in_cell.end() ? kNone : it->second; j != kNone && !repeated;
                     j = next[j]) {
                    ++steps;
                    repeated = agree(box, boxes[j]) && all_points_near(contours[i].ring, tree(j), tol, steps) &&
                               all_points_near(contours[j].ring, tree(i), tol, steps);
                }
                if (!(y < y1)) break;
            }
            if (!(x < x1)) break;
        }
        if (repeated) {
            keep[i] = 0;
            trees[i].reset();
            ++dropped;
            continue;
        }
        std::uint32_t& head = first_in_cell
                                  .try_emplace(CellKey{cell_of(box.min_x, inverse_cell), cell_of(box.min_y, inverse_cell)},
                                               kNone)
                                  .first->second;
        next[i] = head;
        head = static_cast<std::uint32_t>(i);
    }
    if (work != nullptr) *work = steps;
    if (dropped == 0) return 0;
    trees.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        if (kept != i) contours[kept] = std::move(contours[i]);
        ++kept;
    }
    contours.resize(kept);
    return dropped;
}

std::vector<OuterWithHoles> classify_contours(std::vector<Contour> contours, std::size_t* boxes_tested,
                                              std::size_t* edges_read) {
    // A contour without a finite area would poison the sort and every area
    // comparison; it cannot be a part either.
    std::vector<Classified> items;
    items.reserve(contours.size());
    for (Contour& c : contours) {
        if (!std::isfinite(c.area)) continue;
        const geom::BoundingBox box = geom::ring_bounds(c.ring);
        items.push_back(Classified{&c, box, box.is_finite()});
    }
    // Stable: equal areas keep their file order, so names and order repeat.
    merge_sort(items, [](const Classified& a, const Classified& b) { return a.contour->area > b.contour->area; });

    const std::size_t n = items.size();
    std::vector<std::int32_t> parent(n, -1);
    std::vector<geom::BoundingBox> boxes;
    boxes.reserve(n);
    for (const Classified& c : items) boxes.push_back(c.box);
    const geom::BoxGrid grid(boxes, kBoxSlack);
    Holders holders(items);
    std::vector<geom::Point> pts;
    std::size_t tested = 0;
    std::size_t read = 0;
    std::size_t group_start = 0;  // first contour of the current run of equal areas
    for (std::size_t i = 0; i < n; ++i) {
        if (items[i].contour->area != items[group_start].contour->area) group_start = i;
        if (!items[i].box_finite) continue;
        // Only the contours before the run have a larger area. Going back
        // through them, the first area with a holder gives the parent: the
        // first holder in the list among that area's contours.
        geom::BoxGrid::Walk walk(grid, geom::Point{items[i].box.min_x, items[i].box.min_y},
                           static_cast<std::uint32_t>(group_start));
        std::size_t best_j = n;
        std::uint32_t j = 0;
        bool have_points = false;
        while (walk.next(j)) {
            if (best_j != n && items[j].contour->area != items[best_j].contour->area) break;
            ++tested;
            if (!box_within(items[i].box, items[j].box)) continue;
            if (!have_points) {
                pts = test_points(items[i].contour->ring);
                have_points = true;
            }
            if (holders.holds_any(j, pts, read)) best_j = j;
        }
        if (best_j != n) parent[i] = static_cast<std::int32_t>(best_j);
    }
    if (boxes_tested != nullptr) *boxes_tested = tested;
    if (edges_read != nullptr) *edges_read = read;

    std::vector<OuterWithHoles> outers;
    std::vector<std::int32_t> outer_index(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (parent[i] != -1) continue;
        outer_index[i] = static_cast<std::int32_t>(outers.size());
        outers.push_back(OuterWithHoles{std::move(items[i].contour->ring), items[i].contour->area, {}});
    }
    // A parent stands before its child in the list, so the root of every
    // contour is known by the time the contour is reached.
    std::vector<std::size_t> root(n);
    for (std::size_t i = 0; i < n; ++i) {
        root[i] = parent[i] == -1 ? i : root[static_cast<std::size_t>(parent[i])];
        if (parent[i] == -1) continue;
        OuterWithHoles& o = outers[static_cast<std::size_t>(outer_index[root[i]])];
        if (static_cast<std::size_t>(parent[i]) != root[i]) {
            o.islands.resize(o.holes.size() + 1, 0);
            o.islands.back() = 1;
        }
        o.holes.push_back(std::move(*items[i].contour));
    }
    return outers;
}

std::vector<Part> build_parts(std::vector<OuterWithHoles> outers, const std::filesystem::path& file,
                              const DxfImportSettings& settings, std::size_t* below_min_area) {
    std::vector<Part> parts;
    std::size_t small = 0;
    const std::string stem = path_to_utf8(file.stem());
    const std::string source = path_to_utf8(file);
    const bool numbered = outers.size() >= 2;
    const double span = join_distance(settings);
    int number = 0;
    for (OuterWithHoles& o : outers) {
        // Judged on the outline as read, before it is moved into the shape.
        const bool far_out = too_far_out(o.outer);
        const bool far_outline = far_out && too_far_out_spanning(o.outer, span);
        geom::Polygon shape;
        shape.outer = clean_ring(std::move(o.outer));
        shape.holes.reserve(o.holes.size());
        for (Contour& h : o.holes) shape.holes.push_back(clean_ring(std::move(h.ring)));
        shape = geom::normalize_polygon(std::move(shape));
        const bool finite = all_finite(shape);
        const double material = geom::area_less_holes(shape, o.islands);
        if (material < settings.min_area || !finite) {
            if (far_outline) throw DxfTooFarOut(std::string(kDxfTooFarOutText) + ": " + source);
            if (finite) ++small;
            continue;
        }
        if (far_out) throw DxfTooFarOut(std::string(kDxfTooFarOutText) + ": " + source);
        Part part;
        part.name = numbered ? stem + "-" + std::to_string(++number) : stem;
        part.shape = std::move(shape);
        part.quantity = settings.quantity;
        part.allow_rotation = true;
        part.source = source;
        part.net_area = material;
        parts.push_back(std::move(part));
    }
    if (below_min_area != nullptr) *below_min_area = small;
    return parts;
}

std::vector<Part> parts_from_geometry(DxfFileGeometry geometry, const std::filesystem::path& file,
                                      const DxfImportSettings& settings, std::size_t* below_min_area,
                                      std::size_t* repeated) {
    std::vector<Contour> contours = std::move(geometry.contours);
    std::vector<Contour> joined;
    try {
        joined = join_chains(geometry.open_chains, settings.join_tolerance, nullptr, settings.mm_per_unit);
    } catch (const DxfTooFarOut& e) {
        throw DxfTooFarOut(std::string(e.what()) + ": " + path_to_utf8(file));
    }
    std::vector<geom::Ring>().swap(geometry.open_chains);
    contours.insert(contours.end(), std::make_move_iterator(joined.begin()), std::make_move_iterator(joined.end()));
    const std::size_t repeats = drop_repeated_outlines(contours, join_distance(settings));
    if (repeated != nullptr) *repeated = repeats;
    return build_parts(classify_contours(std::move(contours)), file, settings, below_min_area);
}

std::vector<Part> load_dxf_parts(const std::vector<std::filesystem::path>& inputs,
                                 const DxfImportSettings& settings, std::vector<DxfFileReport>* reports) {
    std::vector<Part> parts;
    std::vector<DxfFileReport> said;
    for (const std::filesystem::path& file : collect_dxf_files(inputs)) {
        std::vector<Part> file_parts;
        try {
            DxfFileGeometry geometry = read_dxf_file(file, settings);
            DxfFileReport* report = nullptr;
            if (reports != nullptr) {
                said.push_back(DxfFileReport{std::move(geometry.passed_over), geometry.declared_units,
                                             geometry.on_hidden_layers});
                report = &said.back();
            }
            file_parts = parts_from_geometry(std::move(geometry), file, settings,
                                             report != nullptr ? &report->below_min_area : nullptr,
                                             report != nullptr ? &report->repeated_outlines : nullptr);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Out of memory reading DXF: " + path_to_utf8(file));
        }
        parts.insert(parts.end(), std::make_move_iterator(file_parts.begin()),
                     std::make_move_iterator(file_parts.end()));
    }
    if (reports != nullptr) *reports = std::move(said);
    return parts;
}

}  // namespace plv
