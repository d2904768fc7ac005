#pragma once

// What the placers keep between tries so that nothing is computed twice:
// rotated shapes per part and angle, the geometry of every placed shape, and
// reusable buffers. Results are exactly those of the plain algorithms; see
// placement_geometry.hpp for the free test.

#include "engine/model.hpp"
#include "engine/placement_geometry.hpp"
#include "engine/sheet_coverage.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace plv::detail {

// sample_ring_points.
void sample_ring(const Ring& ring, std::size_t count, std::vector<Point>& out);

// Removes points equal to an earlier one, keeping the order: offers made
// from samples that repeat are themselves repeats.
void drop_repeats(std::vector<Point>& points);

// A part's shape at one angle, with what candidate positions and the free
// test need of it.
struct RotatedShape {
    double angle = 0.0;
    Polygon shape;  // rotate_polygon of the part's shape
    ShapeGeometry geo;
    BoundingBox box;  // polygon_bounds
    // Points along the outer ring (repeats dropped): 12 to meet placed
    // outlines, 6 to meet the samples of placed holes.
    std::vector<Point> outline_samples;
    std::vector<Point> outline_samples_for_holes;
    std::vector<Point> probes;  // outline_probes of the outer ring
};

RotatedShape make_rotated_shape(const Polygon& part_shape, double angle);
// Fills the two sample lists from shape.outer.
void sample_outline(RotatedShape& shape);

class RotationCache {
public:
    const RotatedShape& get(const Part& part, double angle);
    // part_net_area of the part, computed once for all its copies.
    double net_area(const Part& part);

private:
    std::map<std::pair<const Part*, std::uint64_t>, std::unique_ptr<RotatedShape>> shapes_;
    std::map<const Part*, double> net_areas_;
};

// What the placers derive from one placed shape beyond its box: its free-test
// geometry and the samples that offer positions around it.
struct PlacedShape {
    ShapeGeometry geo;
    std::vector<Point> outline_samples;  // 12 along the outer ring, repeats dropped
    std::vector<std::vector<Point>> hole_samples;  // 8 per hole, likewise
    std::vector<BoundingBox> hole_boxes;
};

PlacedShape make_placed_shape(const Placement& placement);

// The placements of one sheet, in placement order, as the placers see them.
// Only the boxes are kept for every placement; the rest is built the first
// time a placer needs it, since a full sheet of array copies holds far more
// shapes than any free test meets. Every call passes the sheet's placements
// as the state was built from them (plus those added since).
class SheetState {
public:
    SheetState() = default;
    explicit SheetState(const std::vector<Placement>& placed);
    void add(const Placement& placement);

    std::size_t size() const { return boxes_.size(); }
    bool empty() const { return boxes_.empty(); }
    // placement_bounds of placement i.
    const BoundingBox& box(std::size_t i) const { return boxes_[i]; }
    const PlacedShape& shape(std::size_t i, const std::vector<Placement>& placed) const;
    const BoundingBox& sheet_box() const { return sheet_box_; }
    // Shapes built so far; release_shapes drops them, to be built again
    // when needed.
    std::size_t built() const { return built_; }
    void release_shapes();

    // Placement tried first by the next free test: the last one that
    // conflicted. Only speeds the test up.
    std::size_t& hint() const { return hint_; }
    ConflictScratch& scratch() const { return scratch_; }

    // The cells of a width x height sheet inside the placed shapes, brought
    // up to date on demand.
    const SheetCoverage& coverage(double width, double height,
                                  const std::vector<Placement>& placed) const;

    // The extra positions of a part at an angle that can never be free
    // here, a bit per offer named by its kind (box, hole or vertex contact)
    // and its place in offering order among the offers of that kind
    // (offers below -1e-6 left out). The offers of each kind of one shape
    // on this sheet repeat from try to try, in whichever order the kinds
    // come: the sheet only grows, so they only run longer. A position with a
    // probe in a marked cell, or one a placed shape conflicts with, stays so
    // as the sheet grows. The bits of the last kKnownShapes shapes asked
    // for are kept; start_known_try begins a try, and nothing asked for in
    // the current try is dropped.
    std::vector<std::uint64_t>& never_free(const Part* part, double angle, double spacing) const;
    void start_known_try() const { ++known_clock_; }
    static constexpr std::size_t kKnownShapes = 32;

private:
    std::vector<BoundingBox> boxes_;
    mutable std::vector<std::unique_ptr<PlacedShape>> shapes_;  // null until needed
    mutable std::size_t built_ = 0;
    BoundingBox sheet_box_;
    mutable std::size_t hint_ = 0;
    mutable ConflictScratch scratch_;
    mutable SheetCoverage coverage_;
    mutable std::size_t covered_ = 0;  // shapes marked in coverage_
    struct KnownShape {
        const Part* part;
        std::uint64_t angle;    // bits of the angle
        std::uint64_t spacing;  // bits of the spacing
        std::uint64_t used;     // the try that last asked for it
        std::vector<std::uint64_t> never_free;
    };
    mutable std::vector<std::unique_ptr<KnownShape>> known_;  // never moved: tries hold references
    mutable std::uint64_t known_clock_ = 0;

    // coordinate_lists of the sheet as it was at lists_size placements, for
    // the spacing lists_spacing: copies of other parts try the same sheet.
    friend void coordinate_lists(const SheetState&, double, std::vector<double>&,
                                 std::vector<double>&);
    mutable std::size_t lists_size_ = 0;
    mutable double lists_spacing_ = 0.0;
    mutable bool lists_valid_ = false;
    mutable std::vector<double> xs_;
    mutable std::vector<double> ys_;
};

// The candidate positions of one shape on a sheet, in a buffer with room for
// the longest list, allocated once and never moved: the loops that make the
// positions write them in place through room() and then say with set_size()
// how many they wrote, and the position set indexes the buffer throughout.
class PositionBuffer {
public:
    static constexpr std::size_t kCapacity = 5000;

    PositionBuffer() : points_(new Point[kCapacity]) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Point& operator[](std::size_t i) const { return points_[i]; }
    const Point* data() const { return points_.get(); }
    const Point* begin() const { return points_.get(); }
    const Point* end() const { return points_.get() + size_; }

    // All kCapacity places, for writing in place; set_size(n) makes the
    // first n the list (n at most kCapacity).
    Point* room() { return points_.get(); }
    void set_size(std::size_t n) { size_ = n; }
    void push_back(const Point& p) { points_[size_++] = p; }  // below kCapacity

private:
    std::unique_ptr<Point[]> points_;
    std::size_t size_ = 0;
};

// Dedup set of candidate positions: the same answer as a linear scan for a
// position within 1e-6 on both axes, from a hash of cells 2^-8 wide. The
// grid goes in once per placer call; each angle's extras come on top of it
// and are dropped together when the next angle starts. Positions go in only
// through a Writer.
class PositionSet {
public:
    // Cells are 2^-8 mm wide and offset so that round coordinates (whole,
    // half or tenth millimetres) lie well inside a cell rather than on its
    // edge, where a lookup needs four. The offset holds one whole cell more,
    // so that every coordinate a position may have (from -1e-6 on) lands in
    // cell 1 or above, where the short lookup applies.
    static constexpr double kCellOffset = 0.00137 + 1.0 / 256.0;
    static constexpr double kCellScale = 256.0;

    PositionSet();
    // Forgets every position; the grid, points[0 ..), goes in next.
    void start_grid(const PositionBuffer& points);
    // Forgets the extras but keeps the grid.
    void start_extras();

    class Writer;
    // The way in: a writer with room for `adds` more positions, no more.
    // While it lives it holds the set's count, so the set is used through
    // it alone; it hands the count back when it goes.
    Writer writer(std::size_t adds);

    // The slot hash of a lattice's positions is a sum of a part from the
    // column's x and a part from the row's y, each computed once per line
    // (Writer::insert_parts).
    static std::uint64_t column_part(double x);
    static std::uint64_t row_part(double y);

private:
    struct Table {
        const std::uint16_t* slots;
        std::size_t mask;
    };

    // A coordinate at -1e-6 or more among the cells, by one conversion that
    // the look-up and the insertion share: in 1/1024ths of a cell (a power
    // of two, so the whole part is exactly the cell), below kFineLimit for
    // all but far coordinates. fine_of converts it: fine >> 10 is the cell
    // and fine & 1023 how far into the cell the coordinate lies.
    static double fine_coordinate(double v) { return (v + kCellOffset) * (kCellScale * 1024.0); }
    static constexpr double kFineLimit = 0x1p47;
    static std::uint64_t fine_of(double t) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
    }
    // The cell of any coordinate: fine_of's where it applies, else
    // truncated from a clamped cell coordinate, the same cell where both do.
    static std::int64_t cell_on_axis(double v);

    // The one-cell look-up of a position at -1e-6 or more on both axes: the
    // slot where the answer is decided, with is_new set, or kDecideElsewhere
    // where it does not apply.
    static constexpr std::size_t kDecideElsewhere = ~std::size_t{0};
    __attribute__((always_inline)) static std::size_t listed_slot(const Table& t,
                                                                  const Point* points, double x,
                                                                  double y, bool& is_new,
                                                                  std::uint16_t& tag_out) {
        // A coordinate within 1e-6 of v lies within 3.2e-4 cells of v's
        // cell coordinate, so away from a cell's edges (and from the clamp
        // and the sign change of the far cells) one cell holds every near
        // point: the usual case, checked here.
        const double tx = fine_coordinate(x);
        const double ty = fine_coordinate(y);
        if (!(tx < kFineLimit && ty < kFineLimit)) return kDecideElsewhere;
        const std::uint64_t ux = fine_of(tx);
        const std::uint64_t uy = fine_of(ty);
        // At least 1/1024 cell from both edges: three times the reach.
        const bool away = ((ux & 1023u) - 1u < 1022u) & ((uy & 1023u) - 1u < 1022u);
        if (!away) return kDecideElsewhere;
        const std::uint64_t h =
            hash_of(static_cast<std::int64_t>(ux >> 10), static_cast<std::int64_t>(uy >> 10));
        const std::uint16_t tag = tag_of_hash(h);
        for (std::size_t s = slot_of_hash(h);; s = (s + 1) & t.mask) {
            const std::uint16_t slot = t.slots[s];
            if (slot == 0) {
                is_new = true;
                tag_out = tag;
                return s;
            }
            // A near point lies in this cell, so shares its tag.
            if ((slot & kTagMask) != tag) continue;
            const Point& p = points[(slot & kIndexMask) - 1];
            if (std::fabs(p.x - x) <= 1e-6 && std::fabs(p.y - y) <= 1e-6) {
                is_new = false;
                return s;
            }
        }
    }
    // The look-up for where listed_slot does not apply, in every cell that
    // can hold a position within 1e-6 of (x, y); when there is none, (x, y)
    // goes in as index, into filled[count]. Returns whether it went in.
    static bool add_far(std::uint16_t* slots, std::size_t mask, std::uint16_t* filled,
                        std::size_t count, const Point* points, double x, double y,
                        std::uint32_t index);
    // The first empty slot of the chain of the cell of (x, y), and its tag.
    static std::size_t empty_slot(const Table& t, double x, double y, std::uint16_t& tag);

    // A chain holds the positions of one or more cells; every member of
    // the cell looked up is checked with the exact test, so sharing a chain
    // only costs a compare. A slot (two bytes keep the table small) is 0
    // when empty, else holds the position's index + 1 and its cell's tag.
    // Filled slots are listed so that forgetting costs one
    // write per position; the grid went in first, so dropping extras never
    // cuts a grid chain.
    static std::uint64_t hash_of(std::int64_t cx, std::int64_t cy) {
        // The high bits of the products depend on every bit of the cells.
        return static_cast<std::uint64_t>(cx) * kColumnFactor +
               static_cast<std::uint64_t>(cy) * kRowFactor;
    }
    static std::size_t slot_of_hash(std::uint64_t h) {
        return static_cast<std::size_t>(h >> (64 - kSlotBits));
    }
    // The tag: a few bits of the cell's hash below those that pick the
    // slot, kept above the index + 1, so that a look-up passes over most
    // entries of other cells without reading their points.
    static constexpr int kIndexBits = 13;
    static constexpr std::uint16_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr std::uint16_t kTagMask = static_cast<std::uint16_t>(~kIndexMask);
    static_assert(PositionBuffer::kCapacity < kIndexMask, "a slot holds an index + 1 in 13 bits");
    static std::uint16_t tag_of_hash(std::uint64_t h) {
        const std::uint64_t below = h >> (64 - kSlotBits - (16 - kIndexBits));
        return static_cast<std::uint16_t>(below << kIndexBits);
    }
    static constexpr std::uint64_t kColumnFactor = 0x9E3779B97F4A7C15ull;
    static constexpr std::uint64_t kRowFactor = 0xC2B2AE3D27D4EB4Full;
    // Empties the slots filled after the first `keep`.
    void clear_from(std::size_t keep);

    // 2^16 slots for at most 5000 positions: mostly empty, so a look-up
    // usually ends at its first slot (with 2^14 slots a whole layout took
    // about a tenth longer). A slot's number still fits the two bytes of
    // the filled list.
    static constexpr int kSlotBits = 16;
    static_assert(kSlotBits <= 16, "filled_ holds slot numbers in two bytes");

    std::vector<std::uint16_t> slots_;
    std::size_t mask_ = 0;
    // The filled slots in filling order, the grid's first: as many as the
    // positions listed, far fewer than the slots.
    std::vector<std::uint16_t> filled_;  // the first filled_count_ in use
    std::size_t filled_count_ = 0;
    void grow_filled();
    std::size_t grid_count_ = 0;  // of them the grid's
    bool in_grid_ = true;
    const Point* points_ = nullptr;
};

// Adds positions to a set, with the set's arrays in its own members: a loop
// that adds many keeps them in registers, where the set's own stores would
// have them read again before every look-up. Neither copied nor moved; its
// calls are inlined by force, as the offer loop makes them in its innermost
// step, and the rare far path passes what it needs by value, so that the
// writer stays out of memory.
class PositionSet::Writer {
public:
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { set_.filled_count_ = count_; }

    // Whether no position lies within 1e-6 on both axes; if so the point,
    // which the caller then stores at `index` in the set's points, joins
    // the set.
    __attribute__((always_inline)) bool add_if_new(double x, double y, std::uint32_t index) {
        if (x >= -1e-6 && y >= -1e-6) return add_if_new_listed(x, y, index);
        return add_far(points_, x, y, index);
    }
    // The same for a position that may be listed: x and y at least -1e-6,
    // and so (the cell offset being over a cell) in cell 1 or above.
    __attribute__((always_inline)) bool add_if_new_listed(double x, double y,
                                                          std::uint32_t index) {
        return add_if_new_listed(points_, x, y, index);
    }
    __attribute__((always_inline)) bool add_if_new_listed(const Point* points, double x, double y,
                                                          std::uint32_t index) {
        bool is_new = false;
        std::uint16_t tag = 0;
        const std::size_t s = listed_slot(Table{slots_, mask_}, points, x, y, is_new, tag);
        if (s == kDecideElsewhere) return add_far(points, x, y, index);
        if (is_new) take(s, index, tag);
        return is_new;
    }
    // Adds points[index] whatever is near it.
    void insert(std::uint32_t index) {
        std::uint16_t tag = 0;
        const std::size_t s =
            empty_slot(Table{slots_, mask_}, points_[index].x, points_[index].y, tag);
        take(s, index, tag);
    }
    // The same for a position of a lattice, from the parts of its column
    // and row.
    __attribute__((always_inline)) void insert_parts(std::uint64_t column, std::uint64_t row,
                                                     std::uint32_t index) {
        const std::uint64_t h = column + row;
        std::size_t s = slot_of_hash(h);
        while (slots_[s] != 0) s = (s + 1) & mask_;
        take(s, index, tag_of_hash(h));
    }

private:
    friend class PositionSet;
    Writer(PositionSet& set, std::size_t adds) : set_(set) {
        while (set.filled_.size() < set.filled_count_ + adds) set.grow_filled();
        slots_ = set.slots_.data();
        mask_ = set.mask_;
        filled_ = set.filled_.data();
        count_ = set.filled_count_;
        points_ = set.points_;
    }
    __attribute__((always_inline)) bool add_far(const Point* points, double x, double y,
                                                std::uint32_t index) {
        const bool added =
            PositionSet::add_far(slots_, mask_, filled_, count_, points, x, y, index);
        count_ += added;
        return added;
    }
    __attribute__((always_inline)) void take(std::size_t slot, std::uint32_t index,
                                             std::uint16_t tag) {
        slots_[slot] = static_cast<std::uint16_t>((index + 1) | tag);
        filled_[count_++] = static_cast<std::uint16_t>(slot);
    }

    PositionSet& set_;
    std::uint16_t* slots_;
    std::size_t mask_;
    std::uint16_t* filled_;
    std::size_t count_;  // of filled_
    const Point* points_;
};

inline PositionSet::Writer PositionSet::writer(std::size_t adds) { return Writer(*this, adds); }

// The seven keys that rank a position, compared ascending in this order.
struct RankKeys {
    double primary;  // blend of the union box's height and width, or its area
    double secondary;  // the other of the two
    double union_area;  // of the box around the sheet's placements and this one
    double union_height;
    double union_width;
    double y;  // moved outer box minimum
    double x;
};

// An inside position with its keys, not yet free-tested.
struct RankedPosition {
    RankKeys keys;
    double px;
    double py;
    std::uint32_t angle;  // index into the angles tried
    std::uint32_t index;  // offering order within the angle
};

// A position of the inner group (box inside the sheet box): its first five
// keys are the group's, so y and x rank it.
struct InnerPosition {
    double y;
    double x;
    double px;
    double py;
    std::uint32_t angle;
    std::uint32_t index;
};

// What ranking leaves about the extras for accepting, per angle tried: the
// place in offering order of each extra listed, and the bits of the angle's
// extras never free on the sheet (none where the angle keeps none). Valid
// only from ranking to the end of accepting within one try: the next try's
// ranking starts them afresh.
class ExtrasThisTry {
public:
    void start(std::size_t angles) {
        if (offers_.size() < angles) offers_.resize(angles);
        never_free_.assign(angles, nullptr);
    }
    // Takes the offers extra_positions left in `made` for angle a; the two
    // buffers trade places, so both keep their room.
    void take_offers(std::size_t a, std::vector<std::uint32_t>& made) { offers_[a].swap(made); }
    const std::vector<std::uint32_t>& offers(std::size_t a) const { return offers_[a]; }
    void keep_never_free(std::size_t a, std::vector<std::uint64_t>* bits) { never_free_[a] = bits; }
    // Marks extra j (its index less the grid size) of angle a never free,
    // where the angle keeps bits.
    void mark_never_free(std::size_t a, std::size_t j) const {
        if (never_free_[a] != nullptr) set_bit(*never_free_[a], offers_[a][j]);
    }
    static void set_bit(std::vector<std::uint64_t>& bits, std::size_t m) {
        bits[m >> 6] |= std::uint64_t{1} << (m & 63);
    }

private:
    std::vector<std::vector<std::uint32_t>> offers_;
    std::vector<std::vector<std::uint64_t>*> never_free_;
};

// Buffers reused from try to try.
struct Workspace {
    PositionSet set;
    PositionBuffer positions;  // the candidate positions of one angle
    std::size_t grid_size = 0;  // leading grid positions, in y then x order
    // The grid's columns (the x values taken) and where each row starts;
    // a row holds the first columns, all of them but for the last row.
    std::vector<double> grid_xs;
    std::vector<double> grid_ys;  // the y values taken, before the rows are picked
    std::vector<std::size_t> grid_row_starts;
    std::vector<ScaledProbes::Column> grid_columns;  // one angle's, per column
    std::vector<std::uint64_t> grid_column_parts;    // PositionSet::column_part per column
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<RankedPosition> ranked;
    std::vector<InnerPosition> inner;
    std::vector<InnerPosition> inner_extra;
    std::vector<InnerPosition> inner_sorted;
    std::vector<std::uint32_t> bucket_start;
    std::vector<std::pair<std::size_t, std::size_t>> inner_runs;
    std::vector<RankedPosition> accepted;
    std::vector<Point> probes;  // one angle's probes in coverage units
    // The name of each extra position listed (its index less grid_size) by
    // the last extra_positions, for never_free: its kind and its place in
    // offering order among the offers of its kind. Sized for the longest
    // list; the extras listed count the entries.
    std::vector<std::uint32_t> extra_offers;
    std::size_t offers_made = 0;  // names made by the last extra_positions
    ExtrasThisTry extras_this_try;
    std::vector<std::uint32_t> unknown;  // extras of one angle not known never free
};

// The sorted, merged and thinned coordinate lists of a sheet.
void coordinate_lists(const SheetState& sheet, double spacing, std::vector<double>& xs,
                      std::vector<double>& ys);

// The grid positions (from coordinate_lists), in y then x order: they start
// ws.positions, and ws.grid_size counts them.
void grid_positions(const std::vector<double>& xs, const std::vector<double>& ys, Workspace& ws);

// Cuts ws.positions back to the grid and offers the extra positions
// of one shape after it, in offering order, before the final sort; runs after
// grid_positions. Returns whether extra positions were made (and so whether
// the final sort applies).
bool extra_positions(const std::vector<Placement>& placed, const SheetState& sheet,
                     const RotatedShape& shape, double spacing, bool extra, Workspace& ws);

// Both: the candidate positions in offering order.
bool generate_positions(const std::vector<Placement>& placed, const SheetState& sheet,
                        const RotatedShape& shape, double spacing, bool extra_positions,
                        const std::vector<double>& xs, const std::vector<double>& ys,
                        Workspace& ws);

// The final order of candidate positions.
void sort_positions(std::vector<Point>& positions);

// candidate_positions of the shape on the prepared sheet, into out; uses ws.
void candidate_positions(const std::vector<Placement>& placed, const SheetState& sheet,
                         const RotatedShape& shape, double spacing, bool extra, Workspace& ws,
                         std::vector<Point>& out);

// The free test of shape (geometry geo) moved by (dx, dy), box its moved
// outer box, against every placement of the sheet.
bool position_free(const ShapeGeometry& geo, const Polygon& shape, double dx, double dy,
                   const BoundingBox& box, const std::vector<Placement>& placed,
                   const SheetState& sheet, double spacing);

// The placers on prepared sheets. angles: the angles to try, in order (the
// copy's angle list, less any that are known to yield no free position).
bool place_cpu(const Sheet& sheet, const NestingItem& item, const std::vector<double>& angles,
               const std::vector<Placement>& placed, const SheetState& state,
               std::int32_t sheet_index, const IterativeNestingOptions& options,
               RotationCache& cache, Workspace& ws, Placement& out);

bool place_random(const Sheet& sheet, const NestingItem& item,
                  const std::vector<Placement>& placed, const SheetState& state,
                  std::int32_t sheet_index, const IterativeNestingOptions& options,
                  RotationCache& cache, Placement& out);

}  // namespace plv::detail
