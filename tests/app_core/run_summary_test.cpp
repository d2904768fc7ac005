/*
 * Checks the plain-text run report and the start-of-run log against exact strings. Small layouts
 * built from rectangular placements feed run_costs, run_summary_text and unplaced_summary_line.
 * lines_of splits the report on CRLF so tests can compare it whole or by line index. FakeGpu
 * stands in for GpuProbe so that log_run_start's solver choice and fallbacks can be driven without
 * a device, and start_log gathers what it emits. The summary's line indices depend on a fixed line
 * order, which gains one line when parts are left unplaced.
 */
#include "app/core/run_summary.hpp"
#include "app/core/unplaced_report.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace app;

// Builds a w x h rectangle whose outline closes by repeating its first point. net_area is set
// apart from the box area w*h, which is what lets net cost differ from occupied-area cost.
plv::Placement box_placement(double w, double h, double net, int sheet = 0) {
    plv::Placement p;
    p.part_name = "plate";
    p.shape.outer = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    p.net_area = net;
    p.sheet_index = sheet;
    return p;
}

// One 3000 x 1500 sheet, 4,000,000 mm2 placed, occupied box 4,500,000.
plv::IterativeNestingResult example_result() {
    plv::IterativeNestingResult r;
    r.result.sheet = {3000, 1500};
    // The single placement fills the whole sheet, so occupied and whole-sheet areas are equal, and
    // 4e6 / 4.5e6 gives the 88.8889% utilisation expected in ExactText.
    r.result.placements.push_back(box_placement(3000, 1500, 4e6));
    return r;
}

// Every line must end in CRLF. A trailing fragment without one fails the test and stops the loop,
// since find returned npos and start could not advance.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without \\r\\n";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(RunCostsTest, Formulas) {
    const auto r = example_result();
    // The third argument is density and the fourth is thickness, as the zero loop below binds
    // them. Net: 4e6 mm2 x 2.5 mm = 0.01 m3, x 8000 = 80 kg, x 6500 = 520000. The 4.5e6 mm2 box
    // gives 90 kg and 585000, and one whole sheet of that same area also gives 585000.
    const RunCosts c = run_costs(r.result, 6500, 8000, 2.5);
    EXPECT_NEAR(c.net_parts, 520000.0, 1e-6);
    EXPECT_NEAR(c.occupied_area, 585000.0, 1e-6);
    EXPECT_NEAR(c.whole_sheets, 585000.0, 1e-6);

    plv::NestingResult two = r.result;
    two.placements.push_back(box_placement(1000, 1000, 1e6, 1));
    const RunCosts c2 = run_costs(two, 1, 1000, 1);
    // 2 sheets x 4.5e6 x (5e6 / 9e6) = 5e6 mm2 x 1 mm = 0.005 m3 x 1000 kg/m3 x 1.
    EXPECT_NEAR(c2.net_parts, 5.0, 1e-9);
    // Occupied area adds the two boxes, 4.5e6 + 1e6 = 5.5e6 mm2, which is 5.5 at 1 mm, 1000 kg/m3
    // and price 1.
    EXPECT_NEAR(c2.occupied_area, 5.5, 1e-9);
    // Two sheets are in use (indices 0 and 1), each taken at the full 3000 x 1500 area: 9e6 mm2
    // gives 9.0.
    EXPECT_NEAR(c2.whole_sheets, 9.0, 1e-9);

    // A zero density, a zero thickness and a negative density each make every cost exactly zero
    // rather than a negative or partial figure.
    for (const auto& [density, thickness] : {std::pair{0.0, 2.5}, std::pair{8000.0, 0.0}, std::pair{-1.0, 2.5}}) {
        const RunCosts zero = run_costs(r.result, 6500, density, thickness);
        EXPECT_EQ(zero.net_parts, 0.0);
        EXPECT_EQ(zero.occupied_area, 0.0);
        EXPECT_EQ(zero.whole_sheets, 0.0);
    }
}

TEST(RunSummary, ExactText) {
    RunSettings s;
    // The "Archivos DXF elegidos" line counts these two entries, not the numbers paired with the
    // names.
    s.files = {{"a.dxf", 1}, {"b.dxf", 2}};
    s.options.population = 4;
    s.options.threads = 7;
    s.options.mutation_percent = 8;
    s.solver = plv::Solver::gpu;
    auto r = example_result();
    plv::IterationStats first, last;
    first.improvement = 0;
    last.improvement = 1234.5678;
    r.history = {first, last};
    // false selects "Listo." over the stopped header, 3 is reported as profiles loaded and 1 as
    // drawn parts used. Iterations come from the two history entries, and the savings from the
    // last entry's improvement, 1234.5678 printed as 1234.57.
    const std::vector<std::string> lines = lines_of(run_summary_text(false, s, 3, 1, r));
    // The area uses default stream notation (4.5e+06) while costs keep two decimals. Each expected
    // line is compared without its CRLF.
    const std::vector<std::string> expected{
        "Listo.",
        "Archivos DXF elegidos: 2",
        "Perfiles cargados: 3",
        "Piezas dibujadas usadas: 1",
        "Piezas ubicadas: 1",
        "Chapas usadas: 1",
        "Iteraciones ejecutadas: 2",
        "Poblacion GA: 4",
        "CPU cores usados: 7",
        "Mutation rate: 8%",
        "Solver: gpu",
        "Aprovechamiento: 88.8889%",
        "Area ocupada final: 4.5e+06 mm2",
        "Costo neto de las piezas: $520000.00",
        "Costo area ocupada (piezas + scrap): $585000.00",
        "Costo chapas enteras necesarias: $585000.00",
        "Ahorro vs primera solucion: 1234.57 mm2",
        "No se guardo automaticamente. Usa Guardar DXF cuando quieras exportar.",
    };
    EXPECT_EQ(lines, expected);
}

TEST(RunSummary, StoppedEmptyHistoryNoCostsUnknownSolver) {
    RunSettings s;
    // Density 0 turns all three cost lines to $0.00, as in the RunCosts zero cases, and solver 7
    // lies outside the named values.
    s.density_kg_m3 = 0;
    s.solver = 7;
    s.options.mutation_percent = 12.5;
    const auto r = example_result();
    const std::vector<std::string> lines = lines_of(run_summary_text(true, s, 1, 0, r));
    // An empty history still yields 18 lines: the iteration count reads 0 and the savings read
    // 0.00 instead of a line being dropped.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "Detenido por usuario.");
    EXPECT_EQ(lines[6], "Iteraciones ejecutadas: 0");
    EXPECT_EQ(lines[9], "Mutation rate: 12.5%");
    EXPECT_EQ(lines[10], "Solver: unknown");
    EXPECT_EQ(lines[13], "Costo neto de las piezas: $0.00");
    EXPECT_EQ(lines[14], "Costo area ocupada (piezas + scrap): $0.00");
    EXPECT_EQ(lines[15], "Costo chapas enteras necesarias: $0.00");
    EXPECT_EQ(lines[16], "Ahorro vs primera solucion: 0.00 mm2");
}

TEST(RunSummary, EmptyLayout) {
    RunSettings s;
    plv::IterativeNestingResult r;
    // A default result with nothing placed still gives the full 18 lines, with zero sheets, 0% use
    // and 0 mm2 occupied.
    const std::vector<std::string> lines = lines_of(run_summary_text(false, s, 2, 0, r));
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[4], "Piezas ubicadas: 0");
    EXPECT_EQ(lines[5], "Chapas usadas: 0");
    EXPECT_EQ(lines[11], "Aprovechamiento: 0%");
    EXPECT_EQ(lines[12], "Area ocupada final: 0 mm2");
}

// Only 0 to 3 have names. Values on either side map to "unknown", the same text the summary
// prints.
TEST(SolverNames, AllValues) {
    EXPECT_EQ(solver_name(0), "cpu");
    EXPECT_EQ(solver_name(1), "gpu");
    EXPECT_EQ(solver_name(2), "dual-gpu");
    EXPECT_EQ(solver_name(3), "random");
    EXPECT_EQ(solver_name(-1), "unknown");
    EXPECT_EQ(solver_name(4), "unknown");
}

// initialize returns the scripted ok flag and counts its calls, so tests can show which solvers
// touch the device. devices hands back the scripted list.
class FakeGpu : public GpuProbe {
public:
    bool ok = true;
    std::vector<GpuDeviceInfo> list;
    int initializations = 0;
    bool initialize() override {
        ++initializations;
        return ok;
    }
    std::vector<GpuDeviceInfo> devices() override { return list; }
};

// Lines carry their own CRLF and are simply concatenated. s is passed by reference because the
// start may downgrade the chosen solver.
std::string start_log(RunSettings& s, GpuProbe& gpu) {
    std::string log;
    log_run_start(s, gpu, [&log](const std::string& line) { log += line; });
    return log;
}

TEST(RunStartLog, SolversAndGpuFallbacks) {
    const std::string loading = "Cargando DXF seleccionados...\r\n";
    const std::string merge =
        "Aviso: Merge common lines solo puede unir bordes que queden tocandose; con separacion mayor a 0 mm "
        "casi no habra lineas comunes.\r\n";
    // Memory is given in bytes and logged in whole MB: 8589934592 / 1048576 = 8192, while 3 MB +
    // 12345 bytes truncates to 3.
    const GpuDeviceInfo big{"NAME", 40, 8589934592ull};
    const GpuDeviceInfo small{"Other GPU", 8, (1ull << 20) * 3 + 12345};
    struct Case {
        const char* what;
        std::int32_t solver;
        bool gpu_ok;
        std::vector<GpuDeviceInfo> devices;
        std::string log;
        std::int32_t solver_after;
        int initializations;
    };
    // cpu and random never initialize. A failed initialize falls back to cpu with no Solver line.
    // Dual with only one listed device drops to gpu after listing it.
    const Case cases[] = {
        {"cpu", 0, true, {}, loading + merge + "Solver: cpu\r\n", 0, 0},
        {"random", 3, true, {}, loading + merge + "Solver: random\r\n", 3, 0},
        {"gpu, no device", 1, false, {},
         loading + merge + "Inicializando GPU...\r\nGPU no disponible, usando CPU.\r\n", 0, 1},
        {"dual, no device", 2, false, {},
         loading + merge + "Inicializando GPU...\r\nGPU no disponible, usando CPU.\r\n", 0, 1},
        {"gpu, one device", 1, true, {big},
         loading + merge + "Inicializando GPU...\r\nGPU[0]: NAME (40 CUs, 8192 MB)\r\nSolver: gpu\r\n", 1, 1},
        {"dual, one device", 2, true, {big},
         loading + merge +
             "Inicializando GPU...\r\nGPU[0]: NAME (40 CUs, 8192 MB)\r\n"
             "Dual GPU requiere 2 GPUs disponibles; usando GPU simple.\r\nSolver: gpu\r\n",
         1, 1},
        {"dual, two devices", 2, true, {big, small},
         loading + merge +
             "Inicializando GPU...\r\nGPU[0]: NAME (40 CUs, 8192 MB)\r\nGPU[1]: Other GPU (8 CUs, 3 MB)\r\n"
             "Solver: dual-gpu\r\n",
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSettings s;
        s.solver = c.solver;
        s.options.solver = c.solver;
        FakeGpu gpu;
        gpu.ok = c.gpu_ok;
        gpu.list = c.devices;
        EXPECT_EQ(start_log(s, gpu), c.log);
        // Both s.solver and s.options.solver must carry the downgrade, since each case sets both
        // to the same value.
        EXPECT_EQ(s.solver, c.solver_after);
        EXPECT_EQ(s.options.solver, c.solver_after);
        EXPECT_EQ(gpu.initializations, c.initializations);
    }
}

TEST(RunStartLog, MergeWarningOnlyAboveZeroSpacing) {
    // The warning needs merge_common_lines on and a spacing beyond a small tolerance. 1e-6 still
    // counts as zero, 2e-6 warns, and 5.0 without merging stays silent.
    for (const auto& [spacing, merge, warned] :
         {std::tuple{0.0, true, false}, std::tuple{1e-6, true, false}, std::tuple{2e-6, true, true},
          std::tuple{5.0, true, true}, std::tuple{5.0, false, false}}) {
        RunSettings s;
        s.options.spacing = spacing;
        s.merge_common_lines = merge;
        FakeGpu gpu;
        EXPECT_EQ(start_log(s, gpu).find("Aviso: Merge") != std::string::npos, warned) << spacing;
    }
}

}  // namespace

namespace unplaced {

// Parts here differ only by name and source, and source defaults to "editor".
plv::Part part(const char* name, const char* source = "editor") {
    plv::Part p;
    p.name = name;
    p.source = source;
    return p;
}

TEST(UnplacedSummaryLine, NamesEachPartWithItsCount) {
    const struct {
        const char* what;
        std::vector<plv::Part> unplaced;
        std::string line;
    } cases[] = {
        {"all placed", {}, ""},
        {"one copy", {part("grande")}, "Piezas sin ubicar: 1 (grande x 1)\r\n"},
        {"copies of one part", {part("grande"), part("grande"), part("grande")},
         "Piezas sin ubicar: 3 (grande x 3)\r\n"},
        {"parts in the order first met", {part("b"), part("a"), part("b")},
         "Piezas sin ubicar: 3 (b x 2, a x 1)\r\n"},
        {"same name from two files", {part("tapa", "C:\\x\\tapa.dxf"), part("tapa", "C:\\y\\tapa.dxf")},
         "Piezas sin ubicar: 2 (tapa x 1, tapa x 1)\r\n"},
    };
    // An empty unplaced list gives an empty string, so no line is added. Otherwise one CRLF line
    // totals the copies and lists name x count in the order first met, keeping same-named parts
    // from different sources apart.
    for (const auto& c : cases) {
        plv::NestingResult layout;
        layout.unplaced = c.unplaced;
        EXPECT_EQ(unplaced_summary_line(layout), c.line) << c.what;
    }
}

TEST(RunSummary, UnplacedLineFollowsPlacedCount) {
    RunSettings s;
    auto r = example_result();
    r.result.unplaced = {part("grande"), part("grande")};
    // The unplaced line goes right after "Piezas ubicadas", which pushes every later line down one
    // index and makes 19 lines.
    const std::vector<std::string> lines = lines_of(run_summary_text(false, s, 2, 0, r));
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[4], "Piezas ubicadas: 1");
    EXPECT_EQ(lines[5], "Piezas sin ubicar: 2 (grande x 2)");
    EXPECT_EQ(lines[6], "Chapas usadas: 1");
    EXPECT_EQ(lines[18], "No se guardo automaticamente. Usa Guardar DXF cuando quieras exportar.");
}

}  // namespace unplaced
