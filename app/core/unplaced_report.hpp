#pragma once

// What a finished run tells about the copies it could not place, so that a
// layout missing parts is never reported as if it were complete.

#include "engine/model.hpp"

#include <string>

namespace app {

// "Piezas sin ubicar: 3 (grande x 2, chica x 1)\r\n": the copies left out,
// counted per part in the order the layout lists them; "" when every copy
// was placed.
std::string unplaced_summary_line(const plv::NestingResult& layout);

}  // namespace app
