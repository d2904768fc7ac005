#pragma once

// The 2D map that puts DXF geometry where the drawing means it: an entity's
// own coordinate system (its extrusion direction) and every block reference
// above it are each one affine map, composed down nested INSERTs and applied
// to the entity's points.

#include "geometry/primitives.hpp"

namespace plv {

// p' = (a x + b y + e, c x + d y + f).
struct Transform2D {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double e = 0.0;
    double f = 0.0;

    geom::Point apply(const geom::Point& p) const { return geom::Point{a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
    bool is_identity() const { return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && e == 0.0 && f == 0.0; }
    // The most the map stretches any length (its largest singular value):
    // curves are flattened for the size they are drawn at. 1 for any
    // rotation or mirror.
    double max_scale() const;

    static Transform2D translation(double x, double y);
    // Counter-clockwise, in degrees; quarter turns are exact.
    static Transform2D rotation(double degrees);
    static Transform2D scaling(double sx, double sy);
};

// The map that applies `inner` first, then `outer`.
Transform2D compose(const Transform2D& outer, const Transform2D& inner);

// From an entity's own coordinate system to the world, for the extrusion
// direction (nx, ny, nz) by the arbitrary-axis rule, in the drawing plane:
// the identity for 0, 0, 1 and the mirror x -> -x for 0, 0, -1 (a zero
// direction counts as absent). False for a direction tilted out of the
// plane: such an entity is not a flat outline.
bool extrusion_to_world(double nx, double ny, double nz, Transform2D& out);

// Applies the map to every point of the ring, in place.
void transform_points(const Transform2D& t, geom::Ring& ring);

}  // namespace plv
