#pragma once

// The engine's entry point for a nesting run: job checks, the array
// shortcuts for high quantities, then the iterative genetic search.

#include "engine/model.hpp"

#include <vector>

namespace plv {

// The options are held by reference for the whole search, never copied: the
// progress callback may rewrite the caller's options object between
// iterations (spacing, rotations, optimisation, percentages, ...), and the
// next iteration's candidates see the new values; they are checked again
// after every callback. The thread count and the number of candidates per
// iteration are read once, at the start; the iteration count after every
// iteration. When a callback changes the spacing or the rotations and the
// best layout so far breaks them (layout_keeps_rules, or the callback's own
// verdict in its answer, so that the layout is judged once), that best is
// given up: the next iteration's best takes its place, and the search runs
// that one more iteration when the change came at its last.
// The array shortcuts (a job of one part, or parts in high quantities laid
// out as arrays) make one layout and call the callback once; when it changes
// the spacing or the rotations there, the layout is made again under the new
// rules, numbered as the next iteration, and handed to the callback again,
// as often as it changes them. When the new rules leave no array the search
// takes over and runs as a search started under them would, iteration for
// iteration (its first sorts largest first); only its reported iteration
// numbers go on from the array layouts'. Without such a change the
// callback's answer is ignored there.
// The improvement in the statistics is measured from the first layout made
// under the rules in force: the search's first iteration, and the iteration
// after a best given up for new rules, so that copies the new rules leave
// out never count as a saving. An array layout saves nothing: each is the
// only one made under its rules.
// Throws std::runtime_error for a job that fails its checks, and passes on
// exceptions from candidate tasks and from the callback.
IterativeNestingResult nest_parts_iterative(const Sheet& sheet, const std::vector<Part>& parts,
                                            const IterativeNestingOptions& options,
                                            const ProgressCallback& progress = {});

}  // namespace plv
