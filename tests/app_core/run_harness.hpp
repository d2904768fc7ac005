#pragma once

// What the run thread reaches outside itself, for tests: a state record, a
// queue for the posted messages, a settings panel of texts and a log kept
// as lines.

#include "app/core/progress.hpp"
#include "engine/model.hpp"

#include "app_core/run_panel_source.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace runtest {

struct RunHarness {
    app::GuiState state;
    app::MessageQueue queue;
    TablePanel panel;
    std::vector<std::string> log;
    app::RunContext context{state, queue, nullptr, panel, 4, nullptr, nullptr};
    RunHarness() {
        context.log = [this](const std::string& line) { log.push_back(line); };
        context.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    }
    // Messages posted, in order.
    std::vector<unsigned> drain() {
        using namespace std::chrono_literals;
        std::vector<unsigned> out;
        while (auto m = queue.take(0ms)) out.push_back(*m);
        return out;
    }
};

// A w x h rectangle from the editor.
inline plv::Part rect_part(const char* name, double w, double h, int quantity = 1, bool rotates = true) {
    plv::Part p;
    p.name = name;
    p.shape.outer = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    p.quantity = quantity;
    p.allow_rotation = rotates;
    p.source = "editor";
    return p;
}

}  // namespace runtest
