#pragma once

// What the run does when a pause gives the search a new spacing or new
// rotations. First the run start's fit check again: the parts that no
// longer fit an empty sheet are named, and when none fits any more the run
// ends, as a stop ends it, with the best layout found before the change
// shown and the saved solutions left as they were: made under the earlier
// rules, they are all the run has to show. Otherwise the best layout so far
// and every saved solution are judged under the new rules, once each
// (plv::layout_keeps_rules decides): a best that breaks them is given up,
// and the log says so, the saved solutions that break them leave the list,
// and the verdict on the best goes back to the engine in the callback's
// answer, so that the engine does not judge it again. From then on no layout
// shown or offered for saving keeps parts closer or turned otherwise than
// the settings in force allow.

#include "app/core/progress.hpp"
#include "engine/layout_rules.hpp"
#include "engine/model.hpp"

#include <string>
#include <vector>

namespace app {

inline const std::string kBestGivenUpLine =
    "La mejor solucion hasta ahora no respeta la separacion o las rotaciones nuevas: se descarta, con las "
    "soluciones guardadas que tampoco las respetan, y la mejor se busca de nuevo desde la proxima "
    "iteracion.\r\n";

// Called by the progress callback after a pause that changed the options'
// spacing or rotations (`before`: the rules before the pause), with the
// best layout so far the engine handed to it; returns the callback's
// answer. Never holds state_mutex while logging or checking layouts; the
// layouts are judged on up to context.hardware_threads threads.
plv::ProgressAnswer take_up_new_rules(RunContext& context, const std::vector<plv::Part>& parts,
                                      const plv::Sheet& sheet, const plv::PlacementRules& before,
                                      const plv::IterativeNestingOptions& options,
                                      const plv::NestingResult& best);

// Whether two layouts give the rules check the same input: the same
// placements, in the same order, with the same sheet index, part name,
// source, angle and shape, bit for bit.
bool same_placements(const plv::NestingResult& a, const plv::NestingResult& b);

}  // namespace app
