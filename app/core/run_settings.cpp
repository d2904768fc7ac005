/*
 * Turns the text of the settings panel into run, search and loading settings, and turns a field
 * that cannot be read into an invalid_argument that names it. Lengths are scaled to millimetres by
 * the inches box and decimal commas are read as points. Numbers written in hexadecimal or with
 * thousands groups are refused rather than read short. read_run_settings reads everything at run
 * start; read_search_settings and apply_search_settings take up the search fields again after a
 * pause; read_loading_settings rereads only what loading uses.
 */
#include "app/core/run_settings.hpp"

#include "app/core/control_ids.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace app {

namespace {

// The panel is in Spanish: a decimal comma is as likely as a point.
std::string commas_as_points(const std::string& text) {
    std::string normalised = text;
    // Each comma becomes a point one for one, so positions counted in the result hold for the
    // typed text: "1.500,5" becomes "1.500.5".
    std::replace(normalised.begin(), normalised.end(), ',', '.');
    return normalised;
}

}  // namespace

double parse_number(const std::string& text, std::size_t* consumed) {
    // An empty text reads as 0 with nothing consumed rather than failing, so an empty density or
    // thickness field leaves the cost out of the list lines.
    if (text.empty()) {
        if (consumed != nullptr) *consumed = 0;
        return 0.0;
    }
    const std::string normalised = commas_as_points(text);
    std::istringstream in(normalised);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    if (in.fail()) throw std::invalid_argument("Numero invalido: " + normalised);
    // Example: "2.5 mm" reads 2.5 and stops at the space, so consumed is 3. Once the end has been
    // reached, tellg gives no position, so the whole size is used.
    if (consumed != nullptr) {
        if (in.eof()) {
            *consumed = normalised.size();
        } else {
            *consumed = static_cast<std::size_t>(in.tellg());
        }
    }
    return value;
}

double plain_double(const std::string& text, std::size_t* consumed) {
    const double value = std::stod(text, consumed);
    // stod reads "inf" and "nan", and such values are refused like unreadable ones.
    if (!std::isfinite(value)) throw std::invalid_argument("stod");
    return value;
}

// Beyond int range, stoi throws out_of_range, which field_int turns into a field error.
std::int32_t plain_int(const std::string& text, std::size_t* consumed) { return std::stoi(text, consumed); }

std::vector<double> rotation_angles(std::int32_t count) {
    // Fewer than one rotation means the single angle 0. Example: 4 gives 0, 90, 180 and 270.
    const std::int32_t n = std::max<std::int32_t>(count, 1);
    std::vector<double> angles;
    angles.reserve(static_cast<std::size_t>(n));
    // 360 / n first, then times i: the other order gives other bits, and
    // angle bits change layouts.
    for (std::int32_t i = 0; i < n; ++i) angles.push_back(360.0 / n * i);
    return angles;
}

std::int32_t iterations_from(std::int32_t value) {
    // 0 or a negative count means no limit.
    return value < 1 ? std::numeric_limits<std::int32_t>::max() : value;
}

std::int32_t thread_count_from(std::int32_t value, unsigned hardware_threads) {
    std::int32_t t = std::max<std::int32_t>(value, 1);
    // With more than two hardware threads, one is left free: 16 asked for on 8 gives 7. With two
    // or fewer, or an unknown count of 0, only the floor of 1 holds.
    if (hardware_threads > 2) {
        const auto cap = static_cast<std::int64_t>(hardware_threads) - 1;
        if (t > cap) t = static_cast<std::int32_t>(cap);
    }
    return t;
}

std::int32_t solver_from_text(const std::string& text) {
    if (text == "dual-gpu") return plv::Solver::dual_gpu;
    if (text == "random") return plv::Solver::random;
    if (text == "gpu") return plv::Solver::gpu;
    // Any other text, the empty one included, chooses the CPU solver.
    return plv::Solver::cpu;
}

std::int32_t optimization_from_text(const std::string& text) {
    // Only this exact text chooses compact area; anything else chooses the bounding box.
    return text == "Area compacta" ? plv::OptimizationType::compact_area
                                   : plv::OptimizationType::bounding_box;
}

double input_scale_from_text(const std::string& text) { return text == "inches" ? 25.4 : 1.0; }

// Both scale by 25.4 mm per inch: the combo gives the drawing's units, the check box the panel's.
double unit_factor(bool inches_checked) { return inches_checked ? 25.4 : 1.0; }

namespace {

double clamped(double value, double low, double high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// The names the panel shows beside the fields read as numbers, so that a
// bad value can be pointed out to the user.
const char* field_label(int control_id) {
    // An unlisted id gives an empty label.
    switch (control_id) {
        case IDC_SHEET_WIDTH: return "Ancho chapa";
        case IDC_SHEET_HEIGHT: return "Alto chapa";
        case IDC_SPACING: return "Space between";
        case IDC_CURVE_TOLERANCE: return "Curve tolerance";
        case IDC_JOIN_TOLERANCE: return "Endpoint tol.";
        case IDC_ROTATIONS: return "Part rotations";
        case IDC_OPTIMIZATION_RATIO: return "Opt. ratio";
        case IDC_MAX_ITERATIONS: return "Iterations";
        case IDC_THREADS: return "CPU cores";
        case IDC_POPULATION: return "GA population";
        case IDC_MUTATION_PERCENT: return "Mutation %";
        case IDC_SHUFFLE_PERCENT: return "Shuffle %";
        case IDC_SHUFFLE_INTENSITY: return "Intensity %";
        case IDC_PRICE_PER_KG: return "Precio/Kg";
        case IDC_DENSITY: return "Densidad";
        case IDC_THICKNESS: return "Espesor";
        default: return "";
    }
}

// The conversion's own error ("stod", "stoi") tells the user nothing: the
// failure names the field and what was typed in it.
[[noreturn]] void throw_bad_field(int control_id, const std::string& text) {
    throw std::invalid_argument(std::string("Valor no valido en \"") + field_label(control_id) + "\": " + text);
}

// Bytes at `at` that other locales put between groups of thousands: a
// space, an apostrophe, a no-break space or a narrow no-break space (the
// panel hands its text on as UTF-8). Their length, 0 for none.
std::size_t group_separator_at(const std::string& text, std::size_t at) {
    // at is capped at the size, so substr never throws.
    const std::string_view rest = std::string_view(text).substr(std::min(at, text.size()));
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\'')) return 1;
    if (rest.substr(0, 2) == "\xC2\xA0") return 2;      // U+00A0
    if (rest.substr(0, 3) == "\xE2\x80\xAF") return 3;  // U+202F
    return 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "0x10", which the conversions read as 16 (or as 0, stopping at the x).
bool written_in_hexadecimal(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // The size test comes first, so text[at + 1] is always in range.
    return text.size() - at >= 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// A number written with thousands groups would read as its first group
// ("1.500,5" as 1.5, "3 000" as 3) and one in hexadecimal as something else
// than typed: both are refused. Words after the number ("2 mm") are still
// ignored. Counts stop at a decimal mark as before ("2,5" rotations read 2);
// in a decimal field a second one is refused ("1,5,3").
void refuse_number_going_on(int control_id, const std::string& text, const std::string& normalised,
                            std::size_t consumed, bool decimal) {
    if (written_in_hexadecimal(text)) throw_bad_field(control_id, text);
    // Example: "1,5,3" normalises to "1.5.3", stod stops at the second point, and the field is
    // refused. In a count, "2,5" stops at the comma, which is neither a separator nor a digit, and
    // reads 2.
    if (decimal && consumed < normalised.size() && normalised[consumed] == '.') throw_bad_field(control_id, text);
    std::size_t at = consumed;
    while (const std::size_t length = group_separator_at(normalised, at)) at += length;
    if (at < normalised.size() && is_digit(normalised[at])) throw_bad_field(control_id, text);
}

// Lengths, percentages and the ratio take a decimal comma as the cost inputs
// do, where the plain conversion alone would cut "2,5" to 2 without a word.
double field_double(PanelSource& panel, int control_id) {
    const std::string text = panel.text(control_id);
    // The normalised text is converted, but the typed text goes into the error.
    const std::string normalised = commas_as_points(text);
    double value = 0.0;
    std::size_t consumed = 0;
    try {
        value = plain_double(normalised, &consumed);
    } catch (const std::logic_error&) {  // invalid_argument, out_of_range
        throw_bad_field(control_id, text);
    }
    refuse_number_going_on(control_id, text, normalised, consumed, true);
    return value;
}

std::int32_t field_int(PanelSource& panel, int control_id) {
    // Counts are not normalised, so a comma ends the number.
    const std::string text = panel.text(control_id);
    std::int32_t value = 0;
    std::size_t consumed = 0;
    try {
        value = plain_int(text, &consumed);
    } catch (const std::logic_error&) {
        throw_bad_field(control_id, text);
    }
    refuse_number_going_on(control_id, text, text, consumed, false);
    return value;
}

}  // namespace

// Read through parse_number, so an empty field is 0 rather than an error, unlike the other decimal
// fields.
double read_cost_input(PanelSource& panel, int control_id) {
    const std::string text = panel.text(control_id);
    double value = 0.0;
    std::size_t consumed = 0;
    try {
        value = parse_number(text, &consumed);
    } catch (const std::invalid_argument&) {
        throw_bad_field(control_id, text);
    }
    // consumed counts in the normalised text, which has the same length as the typed text.
    refuse_number_going_on(control_id, text, commas_as_points(text), consumed, true);
    return value;
}

RunSettings read_run_settings(PanelSource& panel, const std::vector<SelectedFile>& files,
                              const std::vector<EditorEntity>& drawing, unsigned hardware_threads) {
    // Fields are read in a fixed order and the first bad one throws, so the error names the first
    // bad field in this order and no partial settings come out.
    RunSettings s;
    s.files = files;
    s.drawing = drawing;
    s.output_path = panel.text(IDC_OUTPUT_PATH);
    // u scales only the lengths typed in the panel; input_scale comes from its own combo and is
    // kept apart.
    const double u = unit_factor(panel.checked(IDC_UNIT_INCHES));
    s.sheet.width = field_double(panel, IDC_SHEET_WIDTH) * u;
    s.sheet.height = field_double(panel, IDC_SHEET_HEIGHT) * u;
    s.options.spacing = field_double(panel, IDC_SPACING) * u;
    s.import_settings.curve_tolerance = field_double(panel, IDC_CURVE_TOLERANCE) * u;
    s.import_settings.join_tolerance = field_double(panel, IDC_JOIN_TOLERANCE) * u;
    s.options.rotations = rotation_angles(field_int(panel, IDC_ROTATIONS));
    s.options.opt_ratio = clamped(field_double(panel, IDC_OPTIMIZATION_RATIO), 0.0, 1.0);
    s.options.optimization = optimization_from_text(panel.combo_text(IDC_OPTIMIZATION_TYPE));
    s.options.iterations = iterations_from(field_int(panel, IDC_MAX_ITERATIONS));
    s.input_scale = input_scale_from_text(panel.combo_text(IDC_INPUT_UNITS));
    s.price_per_kg = read_cost_input(panel, IDC_PRICE_PER_KG);
    s.density_kg_m3 = read_cost_input(panel, IDC_DENSITY);
    s.thickness_mm = read_cost_input(panel, IDC_THICKNESS);
    // Loading and the search use the same thread count.
    const std::int32_t threads = thread_count_from(field_int(panel, IDC_THREADS), hardware_threads);
    s.load_threads = threads;
    s.options.threads = threads;
    s.options.population = std::max<std::int32_t>(field_int(panel, IDC_POPULATION), 1);
    s.options.mutation_percent = clamped(field_double(panel, IDC_MUTATION_PERCENT), 0.0, 100.0);
    s.options.shuffle_percent = clamped(field_double(panel, IDC_SHUFFLE_PERCENT), 0.0, 100.0);
    s.options.shuffle_intensity_percent =
        clamped(field_double(panel, IDC_SHUFFLE_INTENSITY), 0.0, 100.0);
    s.solver = solver_from_text(panel.combo_text(IDC_SOLVER));
    s.options.solver = s.solver;
    s.merge_common_lines = panel.checked(IDC_MERGE_COMMON_LINES);
    s.rough_curves = panel.checked(IDC_ROUGH_CURVES);
    // The rough-curve factors apply after unit scaling: a typed 0.1 mm gives a curve tolerance of
    // 0.3 and a join tolerance of 0.2.
    if (s.rough_curves) {
        s.import_settings.curve_tolerance *= 3.0;
        s.import_settings.join_tolerance *= 2.0;
    }
    return s;
}

// Reads only the fields a run can take up between iterations, with the same conversions and limits
// as read_run_settings.
SearchSettings read_search_settings(PanelSource& panel, unsigned hardware_threads) {
    SearchSettings s;
    const double u = unit_factor(panel.checked(IDC_UNIT_INCHES));
    s.spacing = field_double(panel, IDC_SPACING) * u;
    s.rotations = rotation_angles(field_int(panel, IDC_ROTATIONS));
    s.opt_ratio = clamped(field_double(panel, IDC_OPTIMIZATION_RATIO), 0.0, 1.0);
    s.optimization = optimization_from_text(panel.combo_text(IDC_OPTIMIZATION_TYPE));
    s.threads = thread_count_from(field_int(panel, IDC_THREADS), hardware_threads);
    s.population = std::max<std::int32_t>(field_int(panel, IDC_POPULATION), 1);
    s.mutation_percent = clamped(field_double(panel, IDC_MUTATION_PERCENT), 0.0, 100.0);
    s.shuffle_percent = clamped(field_double(panel, IDC_SHUFFLE_PERCENT), 0.0, 100.0);
    s.shuffle_intensity_percent = clamped(field_double(panel, IDC_SHUFFLE_INTENSITY), 0.0, 100.0);
    return s;
}

// Sheet, tolerances, iterations and solver stay as the run started with them.
void apply_search_settings(const SearchSettings& search, plv::IterativeNestingOptions& options) {
    options.spacing = search.spacing;
    options.rotations = search.rotations;
    options.opt_ratio = search.opt_ratio;
    options.optimization = search.optimization;
    options.threads = search.threads;
    options.population = search.population;
    options.mutation_percent = search.mutation_percent;
    options.shuffle_percent = search.shuffle_percent;
    options.shuffle_intensity_percent = search.shuffle_intensity_percent;
}

void read_loading_settings(PanelSource& panel, unsigned hardware_threads, RunSettings& settings) {
    // Read into locals first so that a failure leaves `settings` untouched.
    const double u = unit_factor(panel.checked(IDC_UNIT_INCHES));
    double curve = field_double(panel, IDC_CURVE_TOLERANCE) * u;
    double join = field_double(panel, IDC_JOIN_TOLERANCE) * u;
    const double scale = input_scale_from_text(panel.combo_text(IDC_INPUT_UNITS));
    const std::int32_t threads = thread_count_from(field_int(panel, IDC_THREADS), hardware_threads);
    const bool rough = panel.checked(IDC_ROUGH_CURVES);
    if (rough) {
        curve *= 3.0;
        join *= 2.0;
    }
    settings.import_settings.curve_tolerance = curve;
    settings.import_settings.join_tolerance = join;
    settings.input_scale = scale;
    settings.load_threads = threads;
    settings.rough_curves = rough;
}

void reset_result_state(GuiState& state) {
    // Unlike take_result_views, this also drops the shown layout.
    state.shown_result = plv::NestingResult{};
    state.iteration_history.clear();
    state.saved_solutions.clear();
    state.selected_solution = -1;
    state.has_result = false;
    state.live_stats = LiveStats{};
    note_display_change(state);
}

// Acts on the state that gui_state() returns.
void reset_result_state() { reset_result_state(gui_state()); }

}  // namespace app
