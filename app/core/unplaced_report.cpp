#include "app/core/unplaced_report.hpp"

#include <cstddef>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

namespace app {

std::string unplaced_summary_line(const plv::NestingResult& layout) {
    if (layout.unplaced.empty()) return {};
    // Parts are told apart by name and source, as two files may hold parts
    // of the same name; the line names them by name alone.
    struct Count {
        const plv::Part* part;
        std::size_t copies;
    };
    std::vector<Count> counts;
    for (const plv::Part& part : layout.unplaced) {
        bool found = false;
        for (Count& c : counts) {
            if (c.part->name == part.name && c.part->source == part.source) {
                ++c.copies;
                found = true;
                break;
            }
        }
        if (!found) counts.push_back({&part, 1});
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "Piezas sin ubicar: " << layout.unplaced.size() << " (";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i > 0) out << ", ";
        out << counts[i].part->name << " x " << counts[i].copies;
    }
    out << ")\r\n";
    return out.str();
}

}  // namespace app
