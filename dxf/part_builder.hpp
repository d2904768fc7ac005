#pragma once

// From the chains and contours of a DXF file to the engine's parts: chains
// are joined end to end and closed, an outline drawn more than once counts
// once, outlines are sorted into outers and holes, and every outer becomes
// one part named after the file.

#include "dxf/contour.hpp"
#include "dxf/dxf_reader.hpp"
#include "dxf/import_settings.hpp"
#include "engine/model.hpp"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace plv {

struct OuterWithHoles {
    geom::Ring outer;
    double area = 0.0;
    std::vector<Contour> holes;
    // Per hole, 1 for an island: an outline whose parent is a hole, not the
    // outer (it takes no material). Empty when no hole is one.
    std::vector<char> islands{};
};

// Joins the open chains end to end (within max(join_tolerance, 0.001 mm)) and
// returns the outlines that close, in the order they were closed. A chain
// ends where it comes back to its own start (unless it is no more than a
// stub there), also when it is taken closed: what else meets that point
// starts outlines of its own. Throws
// DxfTooFarOut (without a path) when a closed outline collapses far out
// (make_contour). When
// lookup_steps is given it receives the number of chain ends and boxes of
// ends that the look-ups examined: the work of the joining, for tests.
std::vector<Contour> join_chains(const std::vector<geom::Ring>& chains, double join_tolerance,
                                 std::size_t* lookup_steps = nullptr, double mm_per_unit = 1.0);

// Leaves out every outline that repeats one kept before it in the list:
// every point of each lies within tol of the other's outline, whatever the
// start or direction of either (an outline drawn on several layers, a circle
// drawn twice). The first is kept, the list keeps its order, and the count
// left out is returned. When work is given it receives the number of
// candidate outlines, boxes of segments and segments that the test read.
std::size_t drop_repeated_outlines(std::vector<Contour>& contours, double tol, std::size_t* work = nullptr);

// Sorts the contours by area (largest first, equal areas in list order) and
// gives every contour without a parent its holes: all contours below it at
// any depth, those deeper than its own holes marked as islands. Contours
// whose area is not finite are dropped. The rings are moved into the result,
// not copied. When boxes_tested is given it receives
// the number of candidate parents whose box was tested, and edges_read the
// number of outline edges the point tests read: the work of the search, for
// tests.
std::vector<OuterWithHoles> classify_contours(std::vector<Contour> contours, std::size_t* boxes_tested = nullptr,
                                              std::size_t* edges_read = nullptr);

// Parts of one file: cleaned, moved to the origin, named after the file's
// stem ("stem", or "stem-1", "stem-2"... when the file has several outers),
// each with its material: the outer's area less its holes, islands left out.
// Throws DxfTooFarOut "DXF part too far from the origin for its size: <path>"
// when a part lies so far out that its coordinates cannot describe it, or an
// outline dropped for want of area is too_far_out_spanning the join
// tolerance. When below_min_area is given it receives the number of outers
// dropped because their net area is below the minimum.
std::vector<Part> build_parts(std::vector<OuterWithHoles> outers, const std::filesystem::path& file,
                              const DxfImportSettings& settings, std::size_t* below_min_area = nullptr);

// The whole chain for one file's geometry; a geometry moved in is consumed
// without copying its points. When repeated is given it receives the number
// of closed outlines left out as repeats of another.
std::vector<Part> parts_from_geometry(DxfFileGeometry geometry, const std::filesystem::path& file,
                                      const DxfImportSettings& settings, std::size_t* below_min_area = nullptr,
                                      std::size_t* repeated = nullptr);

// Expands the inputs into DXF files, reads each and returns all their parts
// in file order. Any error ("DXF input not found: ", "Cannot open DXF: ",
// "Cannot read DXF: ", "DXF too large ...: ", "Out of memory reading DXF: ",
// "DXF part too far from the origin for its size: ", "DXF block inserts
// itself ...: ", a file-system error) ends the call with no parts, and the
// parts loader caches nothing. When reports is given it receives one report
// per file read, in file order.
std::vector<Part> load_dxf_parts(const std::vector<std::filesystem::path>& inputs,
                                 const DxfImportSettings& settings, std::vector<DxfFileReport>* reports = nullptr);

}  // namespace plv
