#include "dxf/transform.hpp"

#include <algorithm>
#include <cmath>

namespace plv {

double Transform2D::max_scale() const {
    if (b == 0.0 && c == 0.0) return std::max(std::abs(a), std::abs(d));
    // Largest singular value of [a b; c d], from the eigenvalues of its
    // Gram matrix.
    const double p = a * a + c * c;
    const double q = b * b + d * d;
    const double r = a * b + c * d;
    const double mean = (p + q) / 2.0;
    const double spread = std::hypot((p - q) / 2.0, r);
    return std::sqrt(mean + spread);
}

Transform2D Transform2D::translation(double x, double y) {
    Transform2D t;
    t.e = x;
    t.f = y;
    return t;
}

Transform2D Transform2D::rotation(double degrees) {
    double cs = 0.0;
    double sn = 0.0;
    const double quarter = degrees / 90.0;
    if (quarter == std::floor(quarter) && std::abs(quarter) < 1e15) {
        // cos 90 in doubles is 6e-17, not 0: a block turned by quarter
        // turns should land on the very coordinates drawn.
        const long long k = static_cast<long long>(quarter) % 4;
        const int turns = static_cast<int>(k < 0 ? k + 4 : k);
        constexpr double kCos[4] = {1.0, 0.0, -1.0, 0.0};
        constexpr double kSin[4] = {0.0, 1.0, 0.0, -1.0};
        cs = kCos[turns];
        sn = kSin[turns];
    } else {
        const double radians = degrees * 3.141592653589793 / 180.0;
        cs = std::cos(radians);
        sn = std::sin(radians);
    }
    Transform2D t;
    t.a = cs;
    t.b = -sn;
    t.c = sn;
    t.d = cs;
    return t;
}

Transform2D Transform2D::scaling(double sx, double sy) {
    Transform2D t;
    t.a = sx;
    t.d = sy;
    return t;
}

Transform2D compose(const Transform2D& o, const Transform2D& i) {
    Transform2D t;
    t.a = o.a * i.a + o.b * i.c;
    t.b = o.a * i.b + o.b * i.d;
    t.c = o.c * i.a + o.d * i.c;
    t.d = o.c * i.b + o.d * i.d;
    t.e = o.a * i.e + o.b * i.f + o.e;
    t.f = o.c * i.e + o.d * i.f + o.f;
    return t;
}

bool extrusion_to_world(double nx, double ny, double nz, Transform2D& out) {
    out = Transform2D{};
    const double length = std::hypot(nx, ny, nz);
    if (!(length > 0.0)) return true;
    // Directions a hair off the axis are the axis, as CAD programs write it
    // after rounding; anything more is a tilted plane.
    if (std::abs(nx) > 1e-9 * length || std::abs(ny) > 1e-9 * length) return false;
    // The arbitrary-axis rule gives Ax = (sign nz, 0, 0), Ay = (0, 1, 0).
    if (nz < 0.0) out.a = -1.0;
    return true;
}

void transform_points(const Transform2D& t, geom::Ring& ring) {
    for (geom::Point& p : ring) p = t.apply(p);
}

}  // namespace plv
