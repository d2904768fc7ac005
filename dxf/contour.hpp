#pragma once

// A closed outline as the DXF reader hands it on.

#include "geometry/primitives.hpp"
#include "dxf/refusals.hpp"

namespace plv {

struct Contour {
    geom::Ring ring;    // closed: the first point repeated at the end
    double area = 0.0;  // contour_area of the ring
};

// The ring's area: ring_area, except where the ring lies so far out for its
// size that the products of ring_area have lost more than a thousandth of
// it; then the same sum taken about the ring's box minimum, which is what the
// outline gives near the origin, or 0 where that sum is within its own
// rounding (an outline drawn out and back along itself).
double contour_area(const geom::Ring& ring);

// Closes the ring and removes duplicate and collinear vertices (tolerance
// 1e-7), one at a time from the front; never goes below a closed triangle
// and never removes the first point. Works in the given ring's storage, so
// a ring moved in is cleaned without a copy.
geom::Ring clean_ring(geom::Ring ring);

// True when the ring lies so far from the origin that fewer than about a
// million steps of the doubles there span it: near the origin its points
// would be where the file puts them, out there they are not, and nothing
// read of it (which ends meet, which points survive, what holds what) is
// what the drawing says.
bool too_far_out(const geom::Ring& ring);

// too_far_out, for a ring that spans more than `span`. An outline dropped
// for want of area is refused when this holds (with the join tolerance as
// span: anything smaller is no outline to cut), since its area may well have
// been lost to the rounding of its points, and a missing part must not go
// unsaid.
bool too_far_out_spanning(const geom::Ring& ring, double span);

// The cleaned ring as a contour; false (contour untouched) when it encloses
// no area. Throws DxfTooFarOut when it encloses none and is
// too_far_out_spanning `span`.
bool make_contour(geom::Ring ring, Contour& contour, double span);

}  // namespace plv
