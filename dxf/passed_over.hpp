#pragma once

// Geometry that a drawing holds and the reader does not turn into outlines,
// counted per entity type so that the user hears of it. Annotation (texts,
// dimensions, hatches, points, attributes, viewports) is not geometry and is
// never counted.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace plv {

// Entity type -> how many of that type were passed over, by type name.
using DxfPassedOver = std::map<std::string, std::size_t, std::less<>>;

// How an LWPOLYLINE that encloses nothing is named among the passed-over
// types: an open one apart from a closed one without area, so that the user
// can tell them from the closed outlines that are read.
inline constexpr const char* kOpenLwpolyline = "LWPOLYLINE abierta";
inline constexpr const char* kClosedLwpolylineWithoutArea = "LWPOLYLINE cerrada sin area";

// True for the entity types that describe geometry: the five the reader
// reads (passed over when open, bad or tilted out of the drawing plane),
// INSERT (a block it cannot place) and the curve, polyline and solid types
// it does not read.
bool is_geometry_type(std::string_view type);

// Adds one of this type.
void count_passed_over(DxfPassedOver& counts, std::string_view type);

// What reading one file said beyond its parts.
struct DxfFileReport {
    DxfPassedOver passed_over;
    std::int32_t declared_units = 0;  // the header's $INSUNITS, 0 when none
    std::size_t on_hidden_layers = 0;  // geometry left out on frozen or switched-off layers
    // Part outlines dropped as smaller than the minimum area.
    std::size_t below_min_area = 0;
    // Closed outlines left out as repeats of another (drawn twice, or on
    // several layers one over the other).
    std::size_t repeated_outlines = 0;
};

}  // namespace plv
