#include "engine/layout_rules.hpp"

#include "engine/positions.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace plv {

PlacementRules placement_rules(const IterativeNestingOptions& options) {
    return PlacementRules{options.spacing, options.rotations};
}

namespace {

// The angle test alone, cheap, so that it runs before the pairs.
bool angles_allowed(const NestingResult& layout, const std::vector<Part>& parts,
                    const std::vector<double>& rotations) {
    // Two parts of one name and source that differ in turning allow what
    // either allows.
    std::map<std::pair<std::string, std::string>, bool> turns;
    for (const Part& part : parts) turns[{part.name, part.source}] |= part.allow_rotation;
    for (const Placement& p : layout.placements) {
        const auto it = turns.find({p.part_name, p.source});
        const bool listed = std::find(rotations.begin(), rotations.end(), p.angle) != rotations.end();
        if (it == turns.end()) {
            if (!listed && p.angle != 0.0) return false;
        } else if (it->second ? !listed : p.angle != 0.0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool layout_keeps_rules(const NestingResult& layout, const std::vector<Part>& parts,
                        const IterativeNestingOptions& options) {
    if (!angles_allowed(layout, parts, options.rotations)) return false;
    // Each placement against those placed before it on its sheet, as the
    // placer tested it when it put it there.
    std::map<std::int32_t, std::vector<Placement>> sheets;
    for (const Placement& p : layout.placements) {
        std::vector<Placement>& earlier = sheets[p.sheet_index];
        if (!is_position_free(p.shape, earlier, options.spacing)) return false;
        earlier.push_back(p);
    }
    return true;
}

}  // namespace plv
