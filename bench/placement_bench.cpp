// Places seeded jobs of mixed parts on 3000 x 1500 sheets with the engine
// and with the plain reference placer, and prints per job:
//   job=NAME copies=N sheets=S occupied=A fast_s=T1 reference_s=T2 speedup=R identical=yes|no
// fast_s is the median of three runs of the engine; reference_s one run.
// Usage: placement_bench [--fast-only] [job names...]
//   (jobs: small medium large dense frames)
// dense: large parts of many outline points, then many small copies, so that
// the first sheet meets the limits on candidate positions. frames: frames
// with large windows and small parts that fit them, so that most lists of
// extra positions stop short of their limit.

#include "engine/positions.hpp"
#include "engine/sheet_placement.hpp"
#include "placement_jobs.hpp"
#include "placement_reference.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool same_layout(const plv::NestingResult& a, const plv::NestingResult& b) {
    if (a.placements.size() != b.placements.size() || a.unplaced.size() != b.unplaced.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.placements.size(); ++i) {
        const plv::Placement& p = a.placements[i];
        const plv::Placement& q = b.placements[i];
        if (p.part_name != q.part_name || p.copy_number != q.copy_number ||
            p.sheet_index != q.sheet_index || std::memcmp(&p.x, &q.x, sizeof p.x) != 0 ||
            std::memcmp(&p.y, &q.y, sizeof p.y) != 0 || p.angle != q.angle ||
            p.shape.outer.size() != q.shape.outer.size()) {
            return false;
        }
        for (std::size_t k = 0; k < p.shape.outer.size(); ++k) {
            if (std::memcmp(&p.shape.outer[k], &q.shape.outer[k], sizeof(plv::Point)) != 0) {
                return false;
            }
        }
    }
    return true;
}

template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    bool fast_only = false;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast-only") == 0) {
            fast_only = true;
        } else {
            wanted.emplace_back(argv[i]);
        }
    }
    struct JobKind {
        const char* name;
        int copies;
        std::uint32_t seed;
    };
    const JobKind kinds[] = {
        {"small", 20, 11},  {"medium", 100, 12}, {"large", 300, 13},
        {"dense", 312, 1},  {"frames", 150, 21}};
    bool all_identical = true;
    for (const JobKind& kind : kinds) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), kind.name) == wanted.end()) {
            continue;
        }
        plv::testing::PlacementJob job;
        if (std::strcmp(kind.name, "dense") == 0) {
            plv::testing::make_dense_job(job, kind.name, 12, kind.copies - 12, 95.0, kind.seed);
        } else if (std::strcmp(kind.name, "frames") == 0) {
            plv::testing::make_frames_job(job, kind.name, kind.copies, kind.seed);
        } else {
            plv::testing::make_bench_job(job, kind.name, kind.copies, kind.seed);
        }
        // The fast run is short and so at the mercy of other load: the
        // median of three, all of which must give the same layout.
        plv::NestingResult fast;
        std::vector<double> runs;
        bool repeatable = true;
        for (int run = 0; run < 3; ++run) {
            plv::NestingResult r;
            runs.push_back(seconds([&] {
                r = plv::place_items_on_sheets(job.sheet, job.items, job.options, {});
            }));
            if (run == 0) {
                fast = std::move(r);
            } else if (!same_layout(fast, r)) {
                repeatable = false;
            }
        }
        std::sort(runs.begin(), runs.end());
        const double fast_s = runs[1];
        const bool clean = plv::find_spacing_violations(fast, job.options.spacing).empty();
        if (fast_only) {
            std::printf("job=%s copies=%zu sheets=%d occupied=%.1f fast_s=%.3f spacing=%s\n",
                        kind.name, job.items.size(), fast.sheets_used(), fast.occupied_area(),
                        fast_s, clean ? "ok" : "violated");
            continue;
        }
        plv::NestingResult ref;
        const double ref_s = seconds([&] {
            ref = plv::reference::place_items_on_sheets(job.sheet, job.items, job.options, {});
        });
        const bool identical = same_layout(fast, ref) && repeatable;
        if (!clean) std::fprintf(stderr, "job=%s: spacing violated\n", kind.name);
        all_identical = all_identical && identical && clean;
        std::printf("job=%s copies=%zu sheets=%d occupied=%.1f fast_s=%.3f reference_s=%.3f "
                    "speedup=%.1f identical=%s\n",
                    kind.name, job.items.size(), fast.sheets_used(), fast.occupied_area(), fast_s,
                    ref_s, ref_s / fast_s, identical ? "yes" : "no");
        std::fflush(stdout);
    }
    return all_identical ? 0 : 1;
}
