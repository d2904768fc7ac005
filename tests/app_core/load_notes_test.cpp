/*
 * Tests load_notes_text, which turns per-file load notes into warning lines, first from hand-built
 * notes and then from real drawings read through load_selected_parts_parallel and the process
 * cache. Each file gets at most three lines, in a fixed order: geometry not read, no part given,
 * and units that disagree with the input scale. Files keep their listed order. What was not read
 * is grouped by kind and joined with semicolons: types passed over, then hidden layers, then
 * repeated outlines.
 */
#include "app/core/load_notes.hpp"
#include "app/core/parts_loading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::FileLoadNote;

// The defaults describe a file with nothing to report: one part, nothing passed over, units code
// 0, one copy, nothing hidden or repeated.
FileLoadNote note(const std::string& path, std::size_t parts, plv::DxfPassedOver passed_over = {},
                  std::int32_t units = 0, std::int32_t quantity = 1, std::size_t on_hidden_layers = 0,
                  std::size_t repeated_outlines = 0) {
    FileLoadNote n;
    n.path = path;
    n.quantity = quantity;
    n.parts = parts;
    n.report.passed_over = std::move(passed_over);
    n.report.declared_units = units;
    n.report.on_hidden_layers = on_hidden_layers;
    n.report.repeated_outlines = repeated_outlines;
    return n;
}

}  // namespace

// What a run's log says of the files it loaded, fact by fact.
TEST(LoadNotes, EachFactIsOneLine) {
    // Types passed over come out sorted by name whatever their input order (POLYLINE, ELLIPSE,
    // LWPOLYLINE gives ELLIPSE, LWPOLYLINE, POLYLINE). Units code 0 gives no line. Code 1 warns at
    // scale 1 but not at 25.4; code 4 is silent at scale 1 and warns at 25.4; an unnamed code
    // prints as "codigo 99". One copy uses the singular wording.
    const struct {
        const char* name;
        std::vector<FileLoadNote> notes;
        double input_scale;
        std::string text;
    } cases[] = {
        {"nothing to say", {note("a.dxf", 1), note("b.dxf", 3, {}, 4)}, 1.0, ""},
        {"passed over, by type",
         {note("a.dxf", 1, {{"POLYLINE", 12}, {"ELLIPSE", 1}, {"LWPOLYLINE", 3}})},
         1.0,
         "Aviso: a.dxf: geometria no leida: ELLIPSE 1, LWPOLYLINE 3, POLYLINE 12\r\n"},
        {"left out on hidden layers", {note("a.dxf", 1, {}, 0, 1, 138)}, 1.0,
         "Aviso: a.dxf: geometria no leida en capas ocultas: 138\r\n"},
        {"passed over and left out on hidden layers",
         {note("a.dxf", 1, {{"POLYLINE", 12}, {"LWPOLYLINE abierta", 98}}, 0, 1, 3)},
         1.0,
         "Aviso: a.dxf: geometria no leida: LWPOLYLINE abierta 98, POLYLINE 12; en capas ocultas: 3\r\n"},
        {"repeated outlines", {note("a.dxf", 1, {}, 0, 1, 0, 3)}, 1.0,
         "Aviso: a.dxf: geometria no leida: contornos repetidos: 3\r\n"},
        {"left out on hidden layers and repeated", {note("a.dxf", 1, {}, 0, 1, 5, 2)}, 1.0,
         "Aviso: a.dxf: geometria no leida en capas ocultas: 5; contornos repetidos: 2\r\n"},
        {"passed over, hidden and repeated", {note("a.dxf", 1, {{"ELLIPSE", 1}}, 0, 1, 5, 2)}, 1.0,
         "Aviso: a.dxf: geometria no leida: ELLIPSE 1; en capas ocultas: 5; contornos repetidos: 2\r\n"},
        {"no part", {note("a.dxf", 1), note("c.dxf", 0, {}, 0, 7)}, 1.0,
         "Aviso: c.dxf: no dio ninguna pieza cerrada; sus 7 copias pedidas no se anidan.\r\n"},
        {"inches read as millimetres", {note("a.dxf", 1, {}, 1)}, 1.0,
         "Aviso: a.dxf: el dibujo declara sus unidades en pulgadas y se lee en milimetros.\r\n"},
        {"millimetres read as inches", {note("a.dxf", 1, {}, 4)}, 25.4,
         "Aviso: a.dxf: el dibujo declara sus unidades en milimetros y se lee en pulgadas.\r\n"},
        {"centimetres", {note("a.dxf", 1, {}, 5)}, 1.0,
         "Aviso: a.dxf: el dibujo declara sus unidades en centimetros y se lee en milimetros.\r\n"},
        {"units that match", {note("a.dxf", 1, {}, 1)}, 25.4, ""},
        {"a code without a name", {note("a.dxf", 1, {}, 99)}, 1.0,
         "Aviso: a.dxf: el dibujo declara sus unidades en codigo 99 y se lee en milimetros.\r\n"},
        {"all three, files in order",
         {note("b.dxf", 0, {{"POLYLINE", 2}}, 1, 4), note("a.dxf", 0)},
         1.0,
         "Aviso: b.dxf: geometria no leida: POLYLINE 2\r\n"
         "Aviso: b.dxf: no dio ninguna pieza cerrada; sus 4 copias pedidas no se anidan.\r\n"
         "Aviso: b.dxf: el dibujo declara sus unidades en pulgadas y se lee en milimetros.\r\n"
         "Aviso: a.dxf: no dio ninguna pieza cerrada; su copia pedida no se anida.\r\n"},
    };
    // The case name is streamed into the failure message so a failing case can be found.
    for (const auto& c : cases) {
        EXPECT_EQ(app::load_notes_text(c.notes, c.input_scale), c.text) << c.name;
    }
}

// Real drawings through the real reader and the process cache: what each
// passes over, leaves out on hidden layers or counts once for being drawn
// again, whether it gives a part (a drawing whose outlines are all in paper
// space gives none), and what units it declares.
TEST(LoadNotes, RealDrawingsThroughTheReader) {
    // PLV_TEST_DATA_DIR is the fixtures folder given at build time.
    const std::string dir = PLV_TEST_DATA_DIR;
    app::RunSettings settings;
    // block_holes_plate.dxf appears in no expected line, so a file with nothing to report must
    // stay silent among the others.
    settings.files = {{dir + "/open_chains.dxf", 2}, {dir + "/dxfp__polylines.dxf", 3}, {dir + "/inch_plate.dxf", 1},
                      {dir + "/block_holes_plate.dxf", 1}, {dir + "/hidden_layers.dxf", 1},
                      {dir + "/paper_space_only.dxf", 2}, {dir + "/lwpolyline_open_and_arealess.dxf", 1},
                      {dir + "/repeated_circles.dxf", 1}};
    // The second round is served from the process cache, and its text must match the first, so the
    // cache keeps each file's report along with its parts.
    for (int round = 0; round < 2; ++round) {
        std::vector<FileLoadNote> notes;
        app::load_selected_parts_parallel(settings, &notes);
        EXPECT_EQ(app::load_notes_text(notes, 1.0),
                  "Aviso: " + dir + "/open_chains.dxf: geometria no leida: ELLIPSE 1, LWPOLYLINE abierta 1, POLYLINE 1\r\n" +
                      "Aviso: " + dir + "/dxfp__polylines.dxf: geometria no leida: POLYLINE 12\r\n" + "Aviso: " + dir +
                      "/dxfp__polylines.dxf: no dio ninguna pieza cerrada; sus 3 copias pedidas no se anidan.\r\n" +
                      "Aviso: " + dir +
                      "/inch_plate.dxf: el dibujo declara sus unidades en pulgadas y se lee en milimetros.\r\n" +
                      "Aviso: " + dir + "/hidden_layers.dxf: geometria no leida en capas ocultas: 11\r\n" + "Aviso: " +
                      dir + "/paper_space_only.dxf: no dio ninguna pieza cerrada; sus 2 copias pedidas no se anidan.\r\n" +
                      "Aviso: " + dir +
                      "/lwpolyline_open_and_arealess.dxf: geometria no leida: LWPOLYLINE abierta 4, LWPOLYLINE "
                      "cerrada sin area 4\r\n" +
                      "Aviso: " + dir + "/repeated_circles.dxf: geometria no leida: contornos repetidos: 5\r\n")
            << round;
    }
}

// A file that gave no part because every closed outline in it is below the
// minimum area says so, naming that area; a file with no closed outline at
// all keeps the plain line.
TEST(LoadNotes, OutlinesAllBelowTheMinimumArea) {
    // Builds a note of a file whose below_min_area outlines fell under min_area.
    const auto below = [](const std::string& path, std::size_t parts, std::size_t small, double min_area,
                          std::int32_t quantity) {
        FileLoadNote n = note(path, parts, {}, 0, quantity);
        n.report.below_min_area = small;
        n.min_area = min_area;
        return n;
    };
    // The below-area line replaces the plain no-part line only when at least one outline was
    // counted. A file that gave parts gets no line despite small outlines. Areas print as 1 and
    // 2.5, with no trailing zeros.
    const struct {
        const char* name;
        FileLoadNote note;
        std::string text;
    } cases[] = {
        {"one outline", below("a.dxf", 0, 1, 1.0, 1),
         "Aviso: a.dxf: su contorno cerrado queda bajo el area minima de 1 mm2; su copia pedida no se anida.\r\n"},
        {"several outlines", below("b.dxf", 0, 3, 2.5, 7),
         "Aviso: b.dxf: sus 3 contornos cerrados quedan bajo el area minima de 2.5 mm2; sus 7 copias pedidas no se "
         "anidan.\r\n"},
        {"no closed outline", below("c.dxf", 0, 0, 1.0, 2),
         "Aviso: c.dxf: no dio ninguna pieza cerrada; sus 2 copias pedidas no se anidan.\r\n"},
        {"parts beside small outlines", below("d.dxf", 2, 5, 1.0, 1), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::load_notes_text({c.note}, 1.0), c.text) << c.name;
    }
}

// Through the reader: the file of tiny outlines says so; a frame whose
// window holds small parts is a part (its islands take none of its
// material) and is not named.
TEST(LoadNotes, TinyOutlinesThroughTheReader) {
    const std::string dir = PLV_TEST_DATA_DIR;
    app::RunSettings settings;
    // The minimum area here is the default import setting, which the expected text shows as 1 mm2.
    settings.files = {{dir + "/tiny_outlines.dxf", 2}, {dir + "/frame_window_parts.dxf", 1}};
    std::vector<FileLoadNote> notes;
    const std::vector<plv::Part> parts = app::load_selected_parts_parallel(settings, &notes);
    // The only part is the frame; the tiny-outline file gives none and the frame file gets no
    // line.
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_EQ(app::load_notes_text(notes, 1.0),
              "Aviso: " + dir +
                  "/tiny_outlines.dxf: sus 3 contornos cerrados quedan bajo el area minima de 1 mm2; sus 2 copias "
                  "pedidas no se anidan.\r\n");
}
