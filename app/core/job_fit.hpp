#pragma once

// The check a run makes before its search: parts that fit no empty sheet
// would only end unplaced, and a job of nothing but such parts would search
// forever for nothing. A pause that changes the spacing or the rotations
// makes it again.

#include "engine/model.hpp"

#include <functional>
#include <string>
#include <vector>

namespace app {

// "Pieza que no entra en una chapa vacia de 150 x 150 mm con la separacion y
// las rotaciones elegidas: NAME (3 copias)\r\n"
std::string part_fits_no_sheet_line(const plv::Part& part, const plv::Sheet& sheet);
// "150 x 150 mm"
std::string sheet_size(const plv::Sheet& sheet);
// The failure of a job none of whose parts fits.
std::string nothing_fits_text(const plv::Sheet& sheet);

// Checks the job as the engine would first (throwing its text), then logs a
// line for every part that fits no empty sheet (plv::fits_on_empty_sheet),
// in job order. True when at least one part fits.
bool log_parts_fitting_no_sheet(const std::vector<plv::Part>& parts, const plv::Sheet& sheet,
                                const plv::IterativeNestingOptions& options,
                                const std::function<void(const std::string&)>& log);

// After a pause changed the spacing or the rotations (`before`: the options
// as they were, `now`: as they are): logs part_fits_no_sheet_line for every
// part that fit an empty sheet before and fits none now, in job order (a
// part that fit none before was named at the run start). True when at least
// one part fits now.
bool log_parts_no_longer_fitting(const std::vector<plv::Part>& parts, const plv::Sheet& sheet,
                                 const plv::IterativeNestingOptions& before,
                                 const plv::IterativeNestingOptions& now,
                                 const std::function<void(const std::string&)>& log);
// The line that ends a run when no part fits any more: nothing_fits_text,
// then "El solver se detiene con la mejor solucion hallada antes del
// cambio.\r\n".
std::string nothing_fits_any_more_line(const plv::Sheet& sheet);

}  // namespace app
