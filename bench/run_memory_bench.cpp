// Runs the program's real windows (main window, convergence graph, mutation
// tree) on an unlimited search of a job for a set number of iterations, the
// way a user leaves it running, and prints the process memory as it goes
// and the GDI and USER objects the process holds at the start and the end:
//   objects start gdi=G user=U
//   iteration=I seconds=S working_set_mb=W heap_in_use_kb=H
//   ...
//   objects end gdi=G user=U
//   growth kb_per_iteration=K fit_kb_per_iteration=F in_use_kb_per_iteration=N iterations=I
// H is what the heap blocks in use hold (what the program keeps, with the
// blocks of the candidates in flight), W what the process holds. K runs
// from the first sample, after 5% of the iterations, to the last; F is the
// least-squares slope of the working set over all samples, which the
// candidates in flight at a sample sway less.
// Arguments: iterations, threads, then the job as path:quantity pairs. With
// "paints=N" among them, after the run each window is repainted N times with
// nothing new to show, and what each paint added is printed:
//   paints window=W count=N kb_per_paint=K in_use_kb_per_paint=N gdi_added=G user_added=U
// With "pause=S", the run is paused at the last iteration for S seconds,
// while the windows repaint ten times a second, before it is stopped:
//   paused seconds=S kb_added=K gdi_added=G user_added=U
// Windows build only; run under Wine inside Xvfb.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/core/control_ids.hpp"
#include "app/core/gui_state.hpp"
#include "app/win32/app_windows.hpp"
#include "app/win32/frame_hooks.hpp"
#include "app/win32/main_window.hpp"
#include "app/win32/object_counts.hpp"

namespace {

struct Memory {
    double working_set_mb = 0.0;
    double in_use_kb = 0.0;
};

// Bytes of the blocks in use over every heap of the process, KB.
double heap_in_use_kb() {
    HANDLE heaps[64];
    const DWORD n = GetProcessHeaps(64, heaps);
    double bytes = 0.0;
    for (DWORD h = 0; h < n && h < 64; ++h) {
        if (!HeapLock(heaps[h])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[h], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += static_cast<double>(entry.cbData);
        }
        HeapUnlock(heaps[h]);
    }
    return bytes / 1024.0;
}

Memory memory_now() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    Memory m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        m.working_set_mb = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
    m.in_use_kb = heap_in_use_kb();
    return m;
}

int iteration_now() {
    app::GuiState& state = app::gui_state();
    std::lock_guard<std::mutex> lock(state.state_mutex);
    return state.live_stats.iteration;
}

// The program's message loop for a while.
void pump_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HWND side_window(HINSTANCE instance, const char* cls, const char* title, DWORD style, int w, int h) {
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, cls, title, style, CW_USEDEFAULT, CW_USEDEFAULT, w, h,
                                  nullptr, nullptr, instance, nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
    }
    return window;
}

void print_objects(const char* when) {
    std::printf("objects %s gdi=%ld user=%ld\n", when, app::gdi_object_count(), app::user_object_count());
    std::fflush(stdout);
}

void print_paints(const char* name, HWND window, int paints) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pump_for(std::chrono::milliseconds(200));
    const long gdi = app::gdi_object_count();
    const long user = app::user_object_count();
    const Memory before = memory_now();
    for (int k = 0; k < paints; ++k) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    const Memory after = memory_now();
    std::printf("paints window=%s count=%d kb_per_paint=%.3f in_use_kb_per_paint=%.3f gdi_added=%ld user_added=%ld\n",
                name, paints, (after.working_set_mb - before.working_set_mb) * 1024.0 / paints,
                (after.in_use_kb - before.in_use_kb) / paints, app::gdi_object_count() - gdi,
                app::user_object_count() - user);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: run_memory_bench ITERATIONS THREADS [paints=N] [pause=S] PATH:QUANTITY...\n");
        return 2;
    }
    const int iterations = std::atoi(argv[1]);
    const std::string threads = argv[2];
    app::GuiState& state = app::gui_state();
    int paints = 0;
    int pause_seconds = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("paints=", 0) == 0) {
            paints = std::atoi(arg.c_str() + 7);
            continue;
        }
        if (arg.rfind("pause=", 0) == 0) {
            pause_seconds = std::atoi(arg.c_str() + 6);
            continue;
        }
        // The last colon, so that "C:/..." keeps its drive.
        const std::size_t colon = arg.rfind(':');
        app::SelectedFile file;
        const bool counted = colon != std::string::npos && colon > 1;
        file.path = counted ? arg.substr(0, colon) : arg;
        file.quantity = counted ? std::atoi(arg.c_str() + colon + 1) : 1;
        state.selected_files.push_back(file);
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    app::install_part_handlers(app::frame_hooks());
    app::register_window_classes(instance);
    HWND main = CreateWindowExA(0, app::kMainWindowClass, app::kMainWindowTitle, WS_OVERLAPPEDWINDOW, 20, 20,
                                1320, 900, nullptr, nullptr, instance, nullptr);
    if (main == nullptr) return 1;
    app::AppWindows& w = app::app_windows();
    w.graph_window = side_window(instance, app::kGraphWindowClass, app::kGraphWindowTitle, WS_OVERLAPPEDWINDOW,
                                 600, 400);
    w.tree_window = side_window(instance, app::kTreeWindowClass, app::kTreeWindowTitle,
                                WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 600, 800);
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    SetWindowTextA(GetDlgItem(main, app::IDC_MAX_ITERATIONS), "0");
    SetWindowTextA(GetDlgItem(main, app::IDC_THREADS), threads.c_str());
    pump_for(std::chrono::milliseconds(1000));
    print_objects("start");

    const auto t0 = std::chrono::steady_clock::now();
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(app::IDC_RUN, 0), 0);
    // Twenty samples; the first after 5% of the iterations.
    const int step = iterations >= 20 ? iterations / 20 : 1;
    int next = step;
    int first_iteration = -1;
    int last_iteration = 0;
    Memory first;
    Memory last;
    std::vector<std::pair<double, double>> samples;  // iteration, working set MB
    while (state.running.load()) {
        pump_for(std::chrono::milliseconds(50));
        const int it = iteration_now();
        if (it >= next) {
            last = memory_now();
            last_iteration = it;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("iteration=%d seconds=%.0f working_set_mb=%.1f heap_in_use_kb=%.0f\n", it, seconds,
                        last.working_set_mb, last.in_use_kb);
            std::fflush(stdout);
            samples.emplace_back(it, last.working_set_mb);
            if (first_iteration < 0) {
                first_iteration = it;
                first = last;
            }
            next = it + step;
        }
        if (it >= iterations && state.running.load() && !state.stop_requested.load()) {
            if (pause_seconds > 0) {
                SendMessageA(main, WM_COMMAND, MAKEWPARAM(app::IDC_PAUSE, 0), 0);
                pump_for(std::chrono::seconds(2));  // the iteration under way ends
                const long gdi = app::gdi_object_count();
                const long user = app::user_object_count();
                const Memory before = memory_now();
                for (int k = 0; k < pause_seconds * 10; ++k) {
                    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
                    if (w.graph_window != nullptr) InvalidateRect(w.graph_window, nullptr, FALSE);
                    if (w.tree_window != nullptr) InvalidateRect(w.tree_window, nullptr, FALSE);
                    pump_for(std::chrono::milliseconds(100));
                }
                const Memory after = memory_now();
                std::printf("paused seconds=%d kb_added=%.0f gdi_added=%ld user_added=%ld\n", pause_seconds,
                            (after.working_set_mb - before.working_set_mb) * 1024.0,
                            app::gdi_object_count() - gdi, app::user_object_count() - user);
                std::fflush(stdout);
                pause_seconds = 0;
            }
            SendMessageA(main, WM_COMMAND, MAKEWPARAM(app::IDC_RUN, 0), 0);
        }
    }
    pump_for(std::chrono::milliseconds(1000));
    print_objects("end");
    if (first_iteration >= 0 && last_iteration > first_iteration) {
        const double span = last_iteration - first_iteration;
        double mean_x = 0.0, mean_y = 0.0;
        for (const auto& [x, y] : samples) {
            mean_x += x / static_cast<double>(samples.size());
            mean_y += y / static_cast<double>(samples.size());
        }
        double sxy = 0.0, sxx = 0.0;
        for (const auto& [x, y] : samples) {
            sxy += (x - mean_x) * (y - mean_y);
            sxx += (x - mean_x) * (x - mean_x);
        }
        std::printf("growth kb_per_iteration=%.3f fit_kb_per_iteration=%.3f in_use_kb_per_iteration=%.3f "
                    "iterations=%d\n",
                    (last.working_set_mb - first.working_set_mb) * 1024.0 / span, sxx > 0.0 ? sxy / sxx * 1024.0 : 0.0,
                    (last.in_use_kb - first.in_use_kb) / span, last_iteration - first_iteration);
    }
    if (paints > 0) {
        print_paints("main", main, paints);
        if (w.graph_window != nullptr) print_paints("graph", w.graph_window, paints);
        if (w.tree_window != nullptr) print_paints("tree", w.tree_window, paints);
        print_paints("solutions_list", GetDlgItem(main, app::IDC_SOLUTIONS_LIST), paints);
    }
    DestroyWindow(main);
    std::fflush(stdout);
    // Leaves at once: the windows' process-wide objects are not torn down.
    std::_Exit(0);
}
