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

// True when layout could have been placed under the options' spacing and
// rotations: every placement is free of the earlier ones on its sheet by the
// placers' own test (is_position_free) at the spacing, and lies at an angle
// a copy of its part may take (the rotation list for a part that turns, 0
// for one that does not). Placements are matched to parts by name and
// source.
bool layout_keeps_rules(const NestingResult& layout, const std::vector<Part>& parts,
                        const IterativeNestingOptions& options);

}  // namespace plv
