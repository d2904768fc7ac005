/*
 * Carries each iteration of a run to the user-interface thread. run_progress records the stats,
 * offers the best-so-far as a saved solution and puts the iteration's best on show under
 * state_mutex, then wakes the window; after that it waits out a pause and takes up the search
 * settings edited during it. Saved solutions are kept best first by saved_solution_better and
 * written out as list lines. ProgressSignal limits the window's queue to one progress message
 * through two atomics: pending_ (a message waits or the signal is held) and fresh_ (payload stored
 * since the last take).
 */
#include "app/core/progress.hpp"

#include "app/core/control_ids.hpp"
#include "engine/deterministic.hpp"

#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace app {

// Areas within 1e-4 of each other leave neither solution better. Example: 1 unplaced on 3 sheets
// beats 2 unplaced on 1 sheet.
bool saved_solution_better(const SavedSolution& a, const SavedSolution& b) {
    if (a.unplaced_count != b.unplaced_count) return a.unplaced_count < b.unplaced_count;
    if (a.sheets_used != b.sheets_used) return a.sheets_used < b.sheets_used;
    return a.occupied_area + 1e-4 < b.occupied_area;
}

SavedSolution make_saved_solution(const plv::IterationStats& stats, const plv::NestingResult& best) {
    SavedSolution s;
    s.iteration = stats.iteration;
    s.occupied_area = best.occupied_area();
    s.improvement = stats.improvement;
    s.utilization = best.utilization();
    s.seconds_since_last_improvement = stats.seconds_between_improvements;
    s.sheets_used = best.sheets_used();
    s.unplaced_count = static_cast<std::int32_t>(best.unplaced.size());
    s.layout = best;
    s.scrap_area = s.occupied_area - best.placed_area();
    return s;
}

bool offer_saved_solution(std::vector<SavedSolution>& list, SavedSolution candidate) {
    // A candidate must strictly beat the current best, so ties and worse layouts are refused and
    // the list only gains improvements.
    if (!list.empty() && !saved_solution_better(candidate, list.front())) return false;
    list.push_back(std::move(candidate));
    plv::merge_sort(list, saved_solution_better);
    if (list.size() > kMaxSavedSolutions) list.resize(kMaxSavedSolutions);
    return true;
}

// The first field that cannot be read ends the read with none; only invalid_argument is caught.
std::optional<CostInputs> list_cost_inputs(PanelSource& panel) {
    try {
        CostInputs costs;
        costs.price_per_kg = read_cost_input(panel, IDC_PRICE_PER_KG);
        costs.density_kg_m3 = read_cost_input(panel, IDC_DENSITY);
        costs.thickness_mm = read_cost_input(panel, IDC_THICKNESS);
        return costs;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::string saved_solution_line(std::size_t number, const SavedSolution& solution, double price_per_kg,
                                double density_kg_m3, double thickness_mm) {
    std::ostringstream out;
    // The classic locale keeps the decimal mark a point whatever the user's locale.
    out.imbue(std::locale::classic());
    out << std::fixed;
    out << "#" << number << "  it " << solution.iteration << "  area " << std::setprecision(3)
        << solution.occupied_area / 1e6 << " m2" << "  scrap " << solution.scrap_area / 1e6 << " m2";
    if (thickness_mm > 0.0 && density_kg_m3 > 0.0) {
        // Areas are in mm², so area x thickness in mm / 1e9 gives m³, which is then multiplied by
        // kg/m³ and by price per kg. Example: 4.5e6 mm² x 2 mm = 0.009 m³, x 7850 = 70.65 kg, x 2
        // = 141.30.
        out << "  costo $" << std::setprecision(2)
            << solution.occupied_area * thickness_mm / 1e9 * density_kg_m3 * price_per_kg;
    }
    out << "  ahorro " << std::setprecision(3) << solution.improvement / 1e6 << " m2" << "  tiempo "
        << std::setprecision(1) << solution.seconds_since_last_improvement << "s";
    return out.str();
}

std::string saved_solution_line(std::size_t number, const SavedSolution& solution,
                                const std::optional<CostInputs>& costs) {
    if (!costs) return saved_solution_line(number, solution, 0.0, 0.0, 0.0);
    return saved_solution_line(number, solution, costs->price_per_kg, costs->density_kg_m3, costs->thickness_mm);
}

int saved_list_extent(const std::vector<std::string>& lines) {
    int extent = 0;
    // Example: a longest line of 40 characters gives 40 x 8 + 28 = 348.
    for (const std::string& line : lines) extent = std::max(extent, static_cast<int>(line.size()) * 8 + 28);
    return extent;
}

bool ProgressSignal::post(MessagePoster& poster, unsigned message) {
    // fresh_ is set before pending_ is tested, so a release running between the two still finds
    // the payload. When the post fails, pending_ is cleared so that the next payload tries again.
    fresh_.store(true);
    if (pending_.exchange(true)) return true;
    if (poster.post(message)) return true;
    pending_.store(false);
    return false;
}

bool ProgressSignal::tick() {
    // Payload since the last take keeps the signal held for another frame. Otherwise the signal is
    // released, and the release can still find payload stored just before it.
    if (fresh_.load()) return true;
    return release();
}

bool ProgressSignal::release() {
    pending_.store(false);
    // A payload stored just before the release found the signal held and
    // posted nothing: it is taken here, unless the search posted since.
    return fresh_.load() && !pending_.exchange(true);
}

void ProgressSignal::reset() {
    fresh_.store(false);
    pending_.store(false);
}

ProgressSignal& run_progress_signal() {
    // Allocated once and never deleted, so it is never destroyed at program exit.
    static ProgressSignal* const signal = new ProgressSignal();
    return *signal;
}

void take_and_show_progress(ProgressSignal& signal, const std::function<void()>& show,
                            const std::function<bool()>& arm_timer) {
    do {
        signal.take();
        show();
        // Once the timer is armed, the ticks take over. Otherwise the signal is released at once
        // and handled again for as long as payload came meanwhile.
        if (arm_timer()) return;
    } while (signal.release());
}

void post_progress(RunContext& context) {
    if (context.progress != nullptr) {
        context.progress->post(context.poster, WM_RUN_PROGRESS);
    } else {
        context.poster.post(WM_RUN_PROGRESS);
    }
}

namespace {

// A stop overrides a pause, so a stop also ends the wait.
bool paused(const GuiState& state) { return state.pause_requested.load() && !state.stop_requested.load(); }

}  // namespace

bool run_progress(RunSettings& settings, RunContext& context, const plv::IterationStats& stats,
                  const plv::NestingResult& iteration_best, const plv::NestingResult& best_so_far) {
    GuiState& state = context.state;
    // The copies are made before the lock, so the lock covers only moves.
    SavedSolution candidate = make_saved_solution(stats, best_so_far);
    plv::NestingResult shown = iteration_best;
    plv::IterationStats record = stats;
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        state.iteration_history.push_back(std::move(record));
        offer_saved_solution(state.saved_solutions, std::move(candidate));
        state.shown_result = std::move(shown);
        state.live_stats.iteration = stats.iteration;
        state.live_stats.iteration_best_score = stats.iteration_best_score;
        state.live_stats.best_score = stats.best_score;
        state.live_stats.improvement = stats.improvement;
        state.has_result = true;
        note_display_change(state);
    }
    post_progress(context);

    if (paused(state)) {
        do {
            context.sleep(kPauseStep);
        } while (paused(state));
        // Settings are read again only when the pause ended by resuming, not by a stop.
        // read_search_settings throws at the first bad field, so the options take all of the
        // fields or none.
        if (!state.stop_requested.load()) {
            bool read = false;
            std::string unread;  // names the field and what was typed in it
            SearchSettings search;
            try {
                search = read_search_settings(context.panel, context.hardware_threads);
                read = true;
            } catch (const std::exception& e) {
                unread = e.what();
            }
            if (read) {
                apply_search_settings(search, settings.options);
            } else {
                context.log("No pude aplicar algun cambio de configuracion; sigo con los valores anteriores. " +
                            unread + "\r\n");
            }
            // Woken again so the window shows the state after the pause.
            post_progress(context);
        }
    }
    return !state.stop_requested.load();
}

}  // namespace app
