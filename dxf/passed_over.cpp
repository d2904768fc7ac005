/*
 * Tests entity type names against a fixed list of geometry types and keeps a per-type tally of
 * passed-over entities.
 */
#include "dxf/passed_over.hpp"

#include <algorithm>
#include <array>

namespace plv {

bool is_geometry_type(std::string_view type) {
    static constexpr std::array<std::string_view, 16> kTypes{
        "LINE", "ARC", "CIRCLE", "LWPOLYLINE", "SPLINE", "INSERT", "POLYLINE", "ELLIPSE",
        "SOLID", "TRACE", "3DFACE", "MLINE", "REGION", "3DSOLID", "BODY", "HELIX"};
    // The match is exact and case-sensitive, so "line" or "LINE " is not a geometry type.
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

void count_passed_over(DxfPassedOver& counts, std::string_view type) {
    // The map's transparent comparator looks up a string_view without building a string; only a
    // type seen for the first time pays for one.
    const auto it = counts.find(type);
    if (it != counts.end()) {
        ++it->second;
    } else {
        counts.emplace(std::string(type), 1);
    }
}

}  // namespace plv
