/*
 * Turns the notes gathered while loading the job files into warning lines. For each file, in
 * order, it can write up to three lines: one for geometry left unread, one when the file yielded
 * no part, and one when the drawing's declared units differ from the job's. units_name maps a
 * units code to its display name through a fixed table.
 */
#include "app/core/load_notes.hpp"

#include <array>
#include <cmath>
#include <sstream>

namespace app {

namespace {

// $INSUNITS codes for the job's two input units; they index kNames like any declared value.
constexpr std::int32_t kInches = 1;
constexpr std::int32_t kMillimetres = 4;

std::string area_text(double mm2) {
    std::ostringstream out;
    out << mm2 << " mm2";
    return out.str();
}

}  // namespace

std::string units_name(std::int32_t insunits) {
    static constexpr std::array<const char*, 21> kNames{
        "sin unidad",  "pulgadas",  "pies",        "millas",      "milimetros",   "centimetros", "metros",
        "kilometros",  "micropulgadas", "milesimas de pulgada", "yardas", "angstroms", "nanometros", "micras",
        "decimetros",  "decametros", "hectometros", "gigametros", "unidades astronomicas", "", "parsecs"};
    // Codes out of range, negative codes and entries with an empty name fall back to "codigo N".
    if (insunits >= 0 && insunits < static_cast<std::int32_t>(kNames.size()) &&
        *kNames[static_cast<std::size_t>(insunits)] != '\0') {
        return kNames[static_cast<std::size_t>(insunits)];
    }
    return "codigo " + std::to_string(insunits);
}

std::string load_notes_text(const std::vector<FileLoadNote>& notes, double input_scale) {
    // Only a scale within 1e-9 of 25.4 counts as inches; every other scale, 1 or not, is named as
    // millimetres.
    const std::int32_t job_units = std::abs(input_scale - 25.4) < 1e-9 ? kInches : kMillimetres;
    std::string text;
    for (const FileLoadNote& note : notes) {
        const std::size_t hidden = note.report.on_hidden_layers;
        const std::size_t repeated = note.report.repeated_outlines;
        // The passed-over types are listed first, then the hidden and repeated counts, each only
        // when nonzero.
        if (!note.report.passed_over.empty() || hidden != 0 || repeated != 0) {
            text += "Aviso: " + note.path + ": geometria no leida";
            bool first = true;
            for (const auto& [type, count] : note.report.passed_over) {
                text += (first ? ": " : ", ") + type + " " + std::to_string(count);
                first = false;
            }
            if (hidden != 0) {
                text += (first ? " " : "; ") + std::string("en capas ocultas: ") + std::to_string(hidden);
                first = false;
            }
            if (repeated != 0) text += (first ? ": " : "; ") + std::string("contornos repetidos: ") + std::to_string(repeated);
            text += "\r\n";
        }
        // The wording follows how many closed outlines fell under the minimum area (none, one,
        // several) and whether one copy or several were asked for.
        if (note.parts == 0) {
            const std::size_t small = note.report.below_min_area;
            text += "Aviso: " + note.path + ": " +
                    (small == 0   ? std::string("no dio ninguna pieza cerrada; ")
                     : small == 1 ? "su contorno cerrado queda bajo el area minima de " + area_text(note.min_area) + "; "
                                  : "sus " + std::to_string(small) + " contornos cerrados quedan bajo el area minima de " +
                                        area_text(note.min_area) + "; ") +
                    (note.quantity == 1 ? std::string("su copia pedida no se anida.\r\n")
                                        : "sus " + std::to_string(note.quantity) + " copias pedidas no se anidan.\r\n");
        }
        const std::int32_t declared = note.report.declared_units;
        // Code 0 never warns. Example: a drawing declaring 6 and read at scale 1 gives "metros"
        // against "milimetros".
        if (declared != 0 && declared != job_units) {
            text += "Aviso: " + note.path + ": el dibujo declara sus unidades en " + units_name(declared) +
                    " y se lee en " + units_name(job_units) + ".\r\n";
        }
    }
    return text;
}

}  // namespace app
