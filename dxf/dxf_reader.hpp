#pragma once

// Reading one ASCII DXF file into open point chains and closed contours, in
// world coordinates. LINE, ARC and SPLINE become open chains; CIRCLE and
// closed LWPOLYLINE become contours, the polyline's bulged segments
// flattened like arcs. Entities inside block definitions are read only where
// INSERTs place them (dxf/blocks.hpp). Everything else is passed over, and
// the geometry among it is counted by type; bad pairs are dropped without a
// message. Lack of memory (std::bad_alloc) is never taken for a bad entity:
// it ends the read.

#include "dxf/contour.hpp"
#include "dxf/import_settings.hpp"
#include "dxf/passed_over.hpp"
#include "dxf/refusals.hpp"
#include "geometry/primitives.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plv {

// One group of the file: code line and trimmed value line.
struct DxfPair {
    std::int32_t code = 0;
    std::string value;
};

// What one file yields, each list in the order of the entities in the file.
struct DxfFileGeometry {
    std::vector<geom::Ring> open_chains;  // at least two points each, not closed
    std::vector<Contour> contours;
    // Geometry passed over: bad, open or tilted entities of the types read,
    // INSERTs that place nothing, and the types not read (POLYLINE, ELLIPSE...).
    DxfPassedOver passed_over;
    // Geometry entities and INSERTs left out for standing on a frozen or
    // switched-off layer (each placed copy of a block's entity counts).
    std::size_t on_hidden_layers = 0;
    // The header's $INSUNITS (1 inches, 4 millimetres, 5 centimetres...); 0
    // when the drawing declares none.
    std::int32_t declared_units = 0;
};

// Effective spline degrees above this are dropped as bad entities: no CAD
// program writes them, and the evaluation work grows with the square of the
// degree for each of up to 901 samples.
inline constexpr std::int32_t kMaxSplineDegree = 25;

// Most points the entities of one file may flatten to (about 320 MB of
// points, a drawing of some 400 MB of ordinary outlines): a file beyond is
// refused before its points are made, rather than run the machine out of
// memory.
inline constexpr std::size_t kMaxDxfPoints = 20'000'000;

// Without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string trim(std::string_view text);
// Standard decimal conversions after trim; characters after the number are
// ignored. Throw std::invalid_argument or std::out_of_range when there is no
// number or it is out of range. parse_double also rejects values that are not
// finite ("inf", "nan"): they are never geometry.
std::int32_t parse_int(std::string_view text);
double parse_double(std::string_view text);

// All pairs of a DXF text, taken two lines at a time from the start; a pair
// whose code line is not an integer is dropped.
std::vector<DxfPair> parse_dxf_pairs(std::string_view text);

// Point of the B-spline at t (de Boor, with clamped blending factors).
// Knot lists shorter than n + p + 1 are replaced by clamped uniform knots.
geom::Point evaluate_bspline(double t, const std::vector<geom::Point>& control_points,
                             const std::vector<double>& knots, std::int32_t degree);

// Throws DxfTooLarge "DXF too large (over <max_points> points)" when the
// entities flatten to more points than max_points (every entity placed from
// a block counts at least one, every pair kept of a block definition one),
// DxfTooFarOut when a closed polyline collapses far out (make_contour), and
// DxfSelfInsertingBlock when a placed block inserts itself.
DxfFileGeometry read_dxf_text(std::string_view text, const DxfImportSettings& settings,
                              std::size_t max_points = kMaxDxfPoints);
// Throws std::runtime_error "Cannot open DXF: <path>" when the file cannot be
// opened, "Cannot read DXF: <path>" when reading fails before the end of the
// file, and a DxfRefused with ": <path>" added when it is refused.
DxfFileGeometry read_dxf_file(const std::filesystem::path& path, const DxfImportSettings& settings);
// The same for a stream open for reading in binary, named `name` in errors.
DxfFileGeometry read_dxf_stream(std::istream& in, const std::string& name, const DxfImportSettings& settings);

}  // namespace plv
