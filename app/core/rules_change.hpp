#pragma once

// What the run does when a pause gives the search a new spacing or new
// rotations and the best layout so far breaks them: the search gives that
// best up (plv::layout_keeps_rules decides, for the engine and here alike),
// the log says so, and the saved solutions that break them leave the list,
// so that no layout shown or offered for saving keeps parts closer or
// turned otherwise than the settings in force allow.

#include "app/core/progress.hpp"
#include "engine/model.hpp"

#include <string>
#include <vector>

namespace app {

inline const std::string kBestGivenUpLine =
    "La mejor solucion hasta ahora no respeta la separacion o las rotaciones nuevas: se descarta, con las "
    "soluciones guardadas que tampoco las respetan, y la mejor se busca de nuevo desde la proxima "
    "iteracion.\r\n";

// Called after a callback that changed the options' spacing or rotations,
// with the best layout so far handed to it. Never holds state_mutex while
// logging or checking layouts.
void take_up_new_rules(RunContext& context, const std::vector<plv::Part>& parts,
                       const plv::IterativeNestingOptions& options, const plv::NestingResult& best);

}  // namespace app
