// A setting that cannot be read is reported with the name the panel shows
// beside its field and the text that was typed there, whether the run
// start, a resume after a pause or a preview reads it.

#include "app/core/run_settings.hpp"

#include "app_core/run_panel_source.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace {

using namespace app;
using runtest::TablePanel;

struct BadField {
    int id;
    const char* typed;
    const char* message;
};

// Every field read as a number, with a text that fails it.
const BadField kBadFields[] = {
    {IDC_SHEET_WIDTH, "O3000", "Valor no valido en \"Ancho chapa\": O3000"},
    {IDC_SHEET_HEIGHT, "", "Valor no valido en \"Alto chapa\": "},
    {IDC_SPACING, "nan", "Valor no valido en \"Space between\": nan"},
    {IDC_CURVE_TOLERANCE, "dos", "Valor no valido en \"Curve tolerance\": dos"},
    {IDC_JOIN_TOLERANCE, ",x", "Valor no valido en \"Endpoint tol.\": ,x"},
    {IDC_ROTATIONS, "99999999999", "Valor no valido en \"Part rotations\": 99999999999"},
    {IDC_OPTIMIZATION_RATIO, "-", "Valor no valido en \"Opt. ratio\": -"},
    {IDC_MAX_ITERATIONS, "mil", "Valor no valido en \"Iterations\": mil"},
    {IDC_THREADS, "x4", "Valor no valido en \"CPU cores\": x4"},
    {IDC_POPULATION, "cuatro", "Valor no valido en \"GA population\": cuatro"},
    {IDC_MUTATION_PERCENT, "%8", "Valor no valido en \"Mutation %\": %8"},
    {IDC_SHUFFLE_PERCENT, "inf", "Valor no valido en \"Shuffle %\": inf"},
    {IDC_SHUFFLE_INTENSITY, "1e999", "Valor no valido en \"Intensity %\": 1e999"},
    // The cost inputs, read with parse_number: a text that holds no number.
    {IDC_PRICE_PER_KG, "US$2.5", "Valor no valido en \"Precio/Kg\": US$2.5"},
    {IDC_DENSITY, "x", "Valor no valido en \"Densidad\": x"},
    {IDC_THICKNESS, "ab,c", "Valor no valido en \"Espesor\": ab,c"},
    // Thousands groups and hexadecimal, where the resume after a pause and a
    // preview read too.
    {IDC_POPULATION, "1 000", "Valor no valido en \"GA population\": 1 000"},
    {IDC_SPACING, "1\xC2\xA0" "500", "Valor no valido en \"Space between\": 1\xC2\xA0" "500"},
    {IDC_THREADS, "0x8", "Valor no valido en \"CPU cores\": 0x8"},
    {IDC_JOIN_TOLERANCE, "1'5", "Valor no valido en \"Endpoint tol.\": 1'5"},
};

std::string failure_of(const std::function<void()>& read) {
    try {
        read();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(no failure)";
}

TEST(SettingsFieldErrors, RunStartNamesTheFieldAndTheText) {
    for (const BadField& bad : kBadFields) {
        SCOPED_TRACE(bad.message);
        TablePanel panel;
        panel.set_text(bad.id, bad.typed);
        EXPECT_EQ(failure_of([&] { read_run_settings(panel, {}, {}, 8); }), bad.message);
    }
}

TEST(SettingsFieldErrors, ResumeAndPreviewReadersSayTheSame) {
    for (const BadField& bad : kBadFields) {
        SCOPED_TRACE(bad.message);
        TablePanel panel;
        panel.set_text(bad.id, bad.typed);
        const bool search_field = bad.id != IDC_SHEET_WIDTH && bad.id != IDC_SHEET_HEIGHT &&
                                  bad.id != IDC_CURVE_TOLERANCE && bad.id != IDC_JOIN_TOLERANCE &&
                                  bad.id != IDC_MAX_ITERATIONS && bad.id != IDC_PRICE_PER_KG &&
                                  bad.id != IDC_DENSITY && bad.id != IDC_THICKNESS;
        if (search_field) {
            EXPECT_EQ(failure_of([&] { read_search_settings(panel, 8); }), bad.message);
        }
        const bool loading_field =
            bad.id == IDC_CURVE_TOLERANCE || bad.id == IDC_JOIN_TOLERANCE || bad.id == IDC_THREADS;
        RunSettings settings;
        if (loading_field) {
            EXPECT_EQ(failure_of([&] { read_loading_settings(panel, 8, settings); }), bad.message);
        }
    }
}

TEST(SettingsFieldErrors, TrailingTextAfterANumberIsStillIgnored) {
    TablePanel panel;
    panel.set_text(IDC_SHEET_WIDTH, "2500 mm");
    EXPECT_DOUBLE_EQ(read_run_settings(panel, {}, {}, 8).sheet.width, 2500.0);
}

// Every decimal field: lengths, ratio and percentages (plain conversion) and
// the cost inputs (parse_number).
struct DecimalField {
    int id;
    const char* label;
    double (*value)(const RunSettings&);
};
const DecimalField kDecimalFields[] = {
    {IDC_SHEET_WIDTH, "Ancho chapa", [](const RunSettings& s) { return s.sheet.width; }},
    {IDC_SHEET_HEIGHT, "Alto chapa", [](const RunSettings& s) { return s.sheet.height; }},
    {IDC_SPACING, "Space between", [](const RunSettings& s) { return s.options.spacing; }},
    {IDC_CURVE_TOLERANCE, "Curve tolerance", [](const RunSettings& s) { return s.import_settings.curve_tolerance; }},
    {IDC_JOIN_TOLERANCE, "Endpoint tol.", [](const RunSettings& s) { return s.import_settings.join_tolerance; }},
    {IDC_MUTATION_PERCENT, "Mutation %", [](const RunSettings& s) { return s.options.mutation_percent; }},
    {IDC_SHUFFLE_INTENSITY, "Intensity %", [](const RunSettings& s) { return s.options.shuffle_intensity_percent; }},
    {IDC_PRICE_PER_KG, "Precio/Kg", [](const RunSettings& s) { return s.price_per_kg; }},
    {IDC_DENSITY, "Densidad", [](const RunSettings& s) { return s.density_kg_m3; }},
    {IDC_THICKNESS, "Espesor", [](const RunSettings& s) { return s.thickness_mm; }},
};

// Every field read as a number, decimal or count.
struct NumberField {
    int id;
    const char* label;
};
const NumberField kNumberFields[] = {
    {IDC_SHEET_WIDTH, "Ancho chapa"},      {IDC_SHEET_HEIGHT, "Alto chapa"},
    {IDC_SPACING, "Space between"},        {IDC_CURVE_TOLERANCE, "Curve tolerance"},
    {IDC_JOIN_TOLERANCE, "Endpoint tol."}, {IDC_ROTATIONS, "Part rotations"},
    {IDC_OPTIMIZATION_RATIO, "Opt. ratio"}, {IDC_MAX_ITERATIONS, "Iterations"},
    {IDC_PRICE_PER_KG, "Precio/Kg"},       {IDC_DENSITY, "Densidad"},
    {IDC_THICKNESS, "Espesor"},            {IDC_THREADS, "CPU cores"},
    {IDC_POPULATION, "GA population"},     {IDC_MUTATION_PERCENT, "Mutation %"},
    {IDC_SHUFFLE_PERCENT, "Shuffle %"},    {IDC_SHUFFLE_INTENSITY, "Intensity %"},
};

// Each text typed in each field fails the run start, naming the field and
// the text.
template <typename Field, std::size_t N>
void expect_each_refused(const Field (&fields)[N], std::initializer_list<const char*> texts) {
    for (const Field& field : fields) {
        for (const char* typed : texts) {
            SCOPED_TRACE(std::string(field.label) + " = '" + typed + "'");
            TablePanel panel;
            panel.set_text(field.id, typed);
            EXPECT_EQ(failure_of([&] { read_run_settings(panel, {}, {}, 8); }),
                      std::string("Valor no valido en \"") + field.label + "\": " + typed);
        }
    }
}

// A number written with thousands separators would read as its first group
// ("1.500,5" as 1.5): refused, named as a text that is no number at all.
TEST(SettingsFieldErrors, ANumberThatGoesOnAfterTheOneReadIsRefused) {
    expect_each_refused(kDecimalFields, {"1.500,5", "1,500.5", "1,5,3", "2.5.", "3,,", "7..5"});
    // The resume after a pause and a preview read the same way.
    TablePanel panel;
    panel.set_text(IDC_SPACING, "1.500,5");
    EXPECT_EQ(failure_of([&] { read_search_settings(panel, 8); }), "Valor no valido en \"Space between\": 1.500,5");
    panel.set_text(IDC_SPACING, "5");
    panel.set_text(IDC_CURVE_TOLERANCE, "1,5,3");
    RunSettings settings;
    EXPECT_EQ(failure_of([&] { read_loading_settings(panel, 8, settings); }),
              "Valor no valido en \"Curve tolerance\": 1,5,3");
}

// Thousands grouped by a space, an apostrophe or a no-break space (the panel
// hands on UTF-8) would read as the first group, and hexadecimal as 16 in a
// decimal field but 0 in a count or a cost: refused in every field.
TEST(SettingsFieldErrors, ThousandsGroupsAndHexadecimalAreRefusedInEveryNumberField) {
    expect_each_refused(kNumberFields, {"3 000", "1 500,5", "1'500", "1\xC2\xA0" "500", "1\xE2\x80\xAF" "500",
                                        "2 000 000", "12' 500", "0x10", "-0X1A", " 0x1p3", "+0x"});
}

TEST(SettingsFieldErrors, WordsAfterTheNumberAndOneDecimalMarkReadAsBefore) {
    const struct {
        const char* typed;
        double value;
    } cases[] = {{"2 mm", 2.0}, {"6.500", 6.5}, {"2,5", 2.5}, {"0,5 mm.", 0.5}, {"4 x 5", 4.0}, {"8e1", 80.0},
                 {"2\xC2\xA0mm", 2.0}, {"0 x 5", 0.0}};
    for (const DecimalField& field : kDecimalFields) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(field.label) + " = '" + c.typed + "'");
            TablePanel panel;
            panel.set_text(field.id, c.typed);
            EXPECT_DOUBLE_EQ(field.value(read_run_settings(panel, {}, {}, 8)), c.value);
        }
    }
    // Counts too ignore words after them.
    TablePanel panel;
    panel.set_text(IDC_POPULATION, "12 uds");
    panel.set_text(IDC_MAX_ITERATIONS, "500 x 2");
    const RunSettings s = read_run_settings(panel, {}, {}, 8);
    EXPECT_EQ(s.options.population, 12);
    EXPECT_EQ(s.options.iterations, 500);
}

}  // namespace
