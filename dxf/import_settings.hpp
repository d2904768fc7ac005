#pragma once

#include <algorithm>
#include <cstdint>

namespace plv {

// Settings of one DXF load.
struct DxfImportSettings {
    std::int32_t quantity = 1;      // written into every part the load creates
    double curve_tolerance = 2.0;   // target chord length for arcs, circles, splines (drawing units)
    double join_tolerance = 0.2;    // largest end-point distance at which open chains are joined
    double min_area = 1.0;          // parts with a smaller net area are dropped
    // Millimetres in one drawing unit (25.4 for a drawing in inches): the
    // reader's own fixed lengths (the shortest chord and spline step, the
    // widest gap it closes) are millimetres, the tolerances above are not.
    double mm_per_unit = 1.0;
};

// The distance within which chain ends meet: the join tolerance, but never
// below 0.001 mm.
inline double join_distance(const DxfImportSettings& settings) {
    return std::max(settings.join_tolerance, 0.001 / settings.mm_per_unit);
}

}  // namespace plv
