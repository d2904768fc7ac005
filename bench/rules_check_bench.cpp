// The rules check a pause sets off when it gives a run a new spacing or new
// rotations (plv::layout_keeps_rules), on one sheet of 20,000 placements, and
// a resume after a spacing change on a job of 20,000 copies.
//
//   build/<dir>/bench/rules_check_bench [check | resume]
//
// check: the 20,000 copies of a 10 x 10 square (spacing 5, a single array
// sheet), and of a 20 x 20 plate with a 10 x 10 hole (spacing 5, on a
// 6000 x 3000 sheet), checked at the spacing they were laid at (every pair
// is looked at: the slowest answer) and at 40 (broken at once). Prints
// "rules_check case=C placements=N keeps=yes|no ms=T" (median of 5).
//
// resume: the run thread of the program on the square job, held by a pause
// after its first layout, with the saved-solutions list full (80 layouts of
// 20,000 copies, one from the run, 79 put there before it, each shifted by
// a little so that no two are alike). The pause gives 8 rotations instead of
// 4 at the same spacing (every layout keeps them, and every pair of
// neighbours gets the exact test: the slowest answer), the spacing 4 (kept
// too, but neighbours at 5 mm are passed over on their boxes) or 40 (every
// layout breaks it, at its first pair). Prints "rules_resume spacing=S
// rotations=R seconds=T next=progress|finished saved_after=N" (the time from
// the end of the pause until the run shows its next layout, or ends) and the
// log lines the resume wrote.

#include "app/core/progress.hpp"
#include "app/core/run_thread.hpp"
#include "engine/iterative_search.hpp"
#include "engine/layout_rules.hpp"

#include "app_core/run_panel_source.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

plv::Part square_part(double side, int quantity) {
    plv::Part p;
    p.name = "square";
    p.source = "bench";
    p.shape.outer = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    p.quantity = quantity;
    p.allow_rotation = true;
    return p;
}

plv::Part holed_part(int quantity) {
    plv::Part p = square_part(20, quantity);
    p.name = "holed";
    p.shape.holes = {{{5, 5}, {5, 15}, {15, 15}, {15, 5}, {5, 5}}};
    return p;
}

plv::IterativeNestingOptions laid_at(double spacing) {
    plv::IterativeNestingOptions o;
    o.spacing = spacing;
    o.iterations = 1;
    return o;
}

void check_case(const char* name, const plv::Part& part, plv::Sheet sheet) {
    const std::vector<plv::Part> parts{part};
    const plv::NestingResult layout = plv::nest_parts_iterative(sheet, parts, laid_at(5)).result;
    for (const double spacing : {5.0, 40.0}) {
        const plv::IterativeNestingOptions o = laid_at(spacing);
        std::vector<double> ms;
        bool keeps = false;
        for (int i = 0; i < 5; ++i) {
            const Clock::time_point start = Clock::now();
            keeps = plv::layout_keeps_rules(layout, parts, o);
            ms.push_back(seconds_since(start) * 1e3);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("rules_check case=%s placements=%zu sheets=%d spacing=%g keeps=%s ms=%.1f\n", name,
                    layout.placements.size(), layout.sheets_used(), spacing, keeps ? "yes" : "no", ms[2]);
        std::fflush(stdout);
    }
}

// Posts are stamped with their time and the iterations the run has
// recorded by then, so that the time of the run's next layout shows.
class StampedPoster : public app::MessagePoster {
public:
    explicit StampedPoster(app::GuiState& state) : state_(state) {}
    bool post(unsigned message) override {
        std::size_t recorded = 0;
        {
            std::lock_guard<std::mutex> lock(state_.state_mutex);
            recorded = state_.iteration_history.size();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.push_back({message, recorded, Clock::now()});
        return true;
    }
    struct Post {
        unsigned message;
        std::size_t recorded;
        Clock::time_point at;
    };
    std::vector<Post> posts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }

private:
    app::GuiState& state_;
    std::mutex mutex_;
    std::vector<Post> posts_;
};

void resume_case(const char* new_spacing, const char* new_rotations) {
    const std::vector<plv::Part> parts{square_part(10, 20000)};
    app::GuiState state;
    StampedPoster poster(state);
    runtest::TablePanel panel;
    panel.set_text(app::IDC_SPACING, new_spacing);
    panel.set_text(app::IDC_ROTATIONS, new_rotations);
    std::vector<std::string> log;
    std::mutex log_mutex;
    Clock::time_point resumed{};
    int sleeps = 0;
    app::RunContext context{state, poster, nullptr, panel, std::max(1u, std::thread::hardware_concurrency()),
                            nullptr, nullptr};
    context.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(log_mutex);
        log.push_back(line);
    };
    context.sleep = [&](std::chrono::milliseconds) {
        if (++sleeps == 2) {
            resumed = Clock::now();
            state.pause_requested = false;
        }
    };

    // The 79 layouts saved before this run: the run's own layout shifted by
    // 0.01 mm steps, each a little worse than it.
    const plv::NestingResult first = plv::nest_parts_iterative({3000, 1500}, parts, laid_at(5)).result;
    for (int i = 1; i < 80; ++i) {
        app::SavedSolution s;
        s.layout = first;
        for (plv::Placement& p : s.layout.placements) {
            p.x += 0.01 * i;
            for (geom::Point& q : p.shape.outer) q.x += 0.01 * i;
        }
        s.iteration = 0;
        s.sheets_used = s.layout.sheets_used();
        s.occupied_area = s.layout.occupied_area() + i;
        state.saved_solutions.push_back(std::move(s));
    }
    state.pause_requested = true;

    app::RunSettings settings;
    settings.sheet = {3000, 1500};
    settings.options = laid_at(5);
    settings.options.threads = 3;  // as the panel reads them: only the spacing changes
    settings.options.population = 4;
    settings.options.mutation_percent = 8;
    settings.options.shuffle_percent = 10;
    settings.options.shuffle_intensity_percent = 15;
    app::run_thread_body(settings, context, [&parts](const app::RunSettings&) { return parts; });

    // The first post after the pause that shows a second layout, or ends
    // the run.
    double seconds = -1.0;
    const char* next = "none";
    for (const StampedPoster::Post& p : poster.posts()) {
        if (p.at < resumed || (p.recorded < 2 && p.message != app::WM_RUN_FINISHED)) continue;
        seconds = std::chrono::duration<double>(p.at - resumed).count();
        next = p.message == app::WM_RUN_FINISHED ? "finished" : "progress";
        break;
    }
    std::size_t saved = 0;
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        saved = state.saved_solutions.size();
    }
    std::printf("rules_resume spacing=%s rotations=%s seconds=%.3f next=%s saved_after=%zu\n", new_spacing,
                new_rotations, seconds, next, saved);
    for (const std::string& line : log) std::printf("  log: %s", line.c_str());
    const std::string& message = state.run_message;
    std::printf("  message: %s\n", message.substr(0, message.find('\r')).c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool all = argc < 2;
    const bool check = all || std::strcmp(argv[1], "check") == 0;
    const bool resume = all || std::strcmp(argv[1], "resume") == 0;
    if (check) {
        check_case("square", square_part(10, 20000), {3000, 1500});
        check_case("holed", holed_part(20000), {6000, 3000});
    }
    if (resume) {
        resume_case("5", "8");
        resume_case("4", "4");
        resume_case("40", "4");
    }
    return 0;
}
