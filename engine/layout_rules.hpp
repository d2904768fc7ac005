#pragma once

// The two placement rules a running search may be given anew between
// iterations, spacing and rotations, and whether a layout found earlier
// keeps them.

#include "engine/model.hpp"

#include <vector>

namespace plv {

struct PlacementRules {
    double spacing = 0.0;
    std::vector<double> rotations;

    bool operator==(const PlacementRules&) const = default;
};

PlacementRules placement_rules(const IterativeNestingOptions& options);

// The rules check takes an angle as listed when it lies within this many
// degrees of a listed angle: the rotation list is built as 360 / n * i, so
// one angle from two counts can differ in its last bit (120 from 3
// rotations is 119.99999999999999 from 33). Far below any difference two
// counts can make. The placers use the listed angles as they are.
inline constexpr double kRuleAngleTolerance = 1e-9;

// True when `angle` lies within kRuleAngleTolerance of an angle of the list.
bool angle_listed(double angle, const std::vector<double>& rotations);

// True when layout could have been placed under the options' spacing and
// rotations: every placement is free of the earlier ones on its sheet by the
// placers' own test (is_position_free) at the spacing, and lies at an angle
// a copy of its part may take (the rotation list for a part that turns, 0
// for one that does not, each within kRuleAngleTolerance). Placements are
// matched to parts by name and source.
//
// The answer is that of testing every placement with is_position_free
// against all those before it on its sheet, but only pairs whose boxes,
// grown by the spacing, come near each other are looked at (a grid of
// cells about one grown box in size): the time grows about linearly with
// the placements (some 20 ms for one sheet of 20,000 small parts, where
// testing every pair took 3 s).
bool layout_keeps_rules(const NestingResult& layout, const std::vector<Part>& parts,
                        const IterativeNestingOptions& options);

// layout_keeps_rules of each layout, on up to `threads` threads (at least
// one); answers in the order of the list. Null entries answer true.
std::vector<bool> layouts_keep_rules(const std::vector<const NestingResult*>& layouts,
                                     const std::vector<Part>& parts,
                                     const IterativeNestingOptions& options, unsigned threads);

}  // namespace plv
