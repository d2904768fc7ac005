#pragma once

// What loading the job list found that the user must hear of, though it is
// no failure: geometry the reader passed over, left out on hidden layers or
// counted once for being drawn more than once (closed outlines), a file that
// gave no part (its copies would vanish without a word) and a drawing whose
// declared units are not the job's input units. Logged when a run starts,
// one line per fact.

#include "dxf/passed_over.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// One file of the job list, as loaded.
struct FileLoadNote {
    std::string path;  // as in the job list
    std::int32_t quantity = 1;
    std::size_t parts = 0;
    plv::DxfFileReport report;
    double min_area = 0.0;  // the job's minimum part area, mm2
};

// The name of a $INSUNITS value in the program's language ("pulgadas",
// "milimetros", "centimetros"...); "codigo N" for a value without one.
std::string units_name(std::int32_t insunits);

// The log lines, each ending "\r\n", in job-list order; empty when there is
// nothing to say. input_scale is the job's (25.4 for inches, else
// millimetres).
std::string load_notes_text(const std::vector<FileLoadNote>& notes, double input_scale);

}  // namespace app
