/*
 * Builds the messages for parts that cannot go on an empty sheet and runs that fit check over a
 * job's parts, handing each message to the caller's log callback. Sizes print with the classic
 * locale, so the text does not follow the user's locale settings.
 */
#include "app/core/job_fit.hpp"

#include "engine/sheet_placement.hpp"

#include <locale>
#include <sstream>

namespace app {

std::string sheet_size(const plv::Sheet& sheet) {
    std::ostringstream out;
    // Classic locale: a dot for decimals and no digit grouping, whatever the global locale is.
    out.imbue(std::locale::classic());
    out << sheet.width << " x " << sheet.height << " mm";
    return out.str();
}

std::string part_fits_no_sheet_line(const plv::Part& part, const plv::Sheet& sheet) {
    // The singular "copia" is used only for a quantity of exactly 1.
    return "Pieza que no entra en una chapa vacia de " + sheet_size(sheet) +
           " con la separacion y las rotaciones elegidas: " + part.name + " (" +
           std::to_string(part.quantity) + (part.quantity == 1 ? " copia" : " copias") + ")\r\n";
}

std::string nothing_fits_text(const plv::Sheet& sheet) {
    return "Ninguna pieza entra en una chapa de " + sheet_size(sheet) +
           " con la separacion y las rotaciones elegidas.";
}

bool log_parts_fitting_no_sheet(const std::vector<plv::Part>& parts, const plv::Sheet& sheet,
                                const plv::IterativeNestingOptions& options,
                                const std::function<void(const std::string&)>& log) {
    // An impossible sheet or spacing fails with the engine's own text.
    plv::validate_nesting_inputs(sheet, options);
    bool any_fits = false;
    for (const plv::Part& part : parts) {
        if (plv::fits_on_empty_sheet(sheet, part, options)) {
            any_fits = true;
        } else {
            log(part_fits_no_sheet_line(part, sheet));
        }
    }
    // Also false when parts is empty.
    return any_fits;
}

bool log_parts_no_longer_fitting(const std::vector<plv::Part>& parts, const plv::Sheet& sheet,
                                 const plv::IterativeNestingOptions& before,
                                 const plv::IterativeNestingOptions& now,
                                 const std::function<void(const std::string&)>& log) {
    // Unlike the start check, this one does not validate the inputs again.
    bool any_fits = false;
    for (const plv::Part& part : parts) {
        if (plv::fits_on_empty_sheet(sheet, part, now)) {
            any_fits = true;
        } else if (plv::fits_on_empty_sheet(sheet, part, before)) {
            log(part_fits_no_sheet_line(part, sheet));
        }
    }
    return any_fits;
}

std::string nothing_fits_any_more_line(const plv::Sheet& sheet) {
    return nothing_fits_text(sheet) + " El solver se detiene con la mejor solucion hallada antes del cambio.\r\n";
}

}  // namespace app
