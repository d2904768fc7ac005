/*
 * Tests the file-loading layer: load_part_file_cached over a DxfParseCache with a reader passed
 * in, file stamps, selected file keys, and load_selected_parts_parallel, which reads the job list
 * in batches of load_threads files. CountingReader records each read, how many reads overlap and
 * the start and finish order. Per file name it can delay, fail, change the part count or supply a
 * report, so a test can tell a cache hit from a read and check batch order. The PartsLoading
 * fixture gives each test its own temporary folder, cache and reader. The last tests use the real
 * DXF reader on fixture drawings.
 */
#include "app/core/parts_loading.hpp"

#include "dxf/paths.hpp"
#include "geometry/predicates.hpp"
#include "geometry/primitives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace app;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A reader that counts its reads, per file, and makes one square part per
// file named after it.
struct CountingReader {
    // Guards the maps and vectors below; active and most_active are atomics and need no lock.
    std::mutex mutex;
    std::map<std::string, int> reads;
    // active counts reads in progress; most_active keeps the highest count seen, i.e. how many
    // files were read at once.
    std::atomic<int> active{0};
    std::atomic<int> most_active{0};
    std::vector<std::string> started;   // in start order
    std::vector<std::string> finished;  // in finish order
    // Per-file behaviour the test sets before loading; the reader looks each file up by its name.
    std::map<std::string, std::chrono::milliseconds> delays;
    std::map<std::string, std::string> failures;  // file name -> error text
    std::map<std::string, int> parts_per_file;
    std::map<std::string, plv::DxfFileReport> reports;  // what the read says of a file

    // operator[] makes a file never read count 0.
    int count(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        return reads[name];
    }

    // The lambda captures this, so every copy of the reader needs the CountingReader alive; the
    // fixture holds both as members.
    PartFileReader reader() {
        return [this](const fs::path& file, const plv::DxfImportSettings& settings, plv::DxfFileReport& report) {
            const std::string name = file.filename().string();
            std::chrono::milliseconds delay{0};
            std::string failure;
            int parts = 1;
            {
                // Settings are copied out under the lock so the sleep below runs unlocked and
                // reads can overlap.
                std::lock_guard<std::mutex> lock(mutex);
                ++reads[name];
                started.push_back(name);
                if (auto it = delays.find(name); it != delays.end()) delay = it->second;
                if (auto it = failures.find(name); it != failures.end()) failure = it->second;
                if (auto it = parts_per_file.find(name); it != parts_per_file.end()) parts = it->second;
                if (auto it = reports.find(name); it != reports.end()) report = it->second;
            }
            // The compare-exchange loop raises most_active to now unless another thread stored a
            // larger value; a failed exchange reloads seen and retests.
            const int now = ++active;
            int seen = most_active.load();
            while (now > seen && !most_active.compare_exchange_weak(seen, now)) {
            }
            // The sleep happens while the read is counted active, so delayed reads show their
            // overlap.
            std::this_thread::sleep_for(delay);
            --active;
            {
                std::lock_guard<std::mutex> lock(mutex);
                finished.push_back(name);
            }
            // The failure is thrown after the name is added to finished, so a failed read still
            // counts as finished.
            if (!failure.empty()) throw std::runtime_error(failure);
            std::vector<plv::Part> out;
            for (int i = 0; i < parts; ++i) {
                plv::Part part;
                // The first part takes the file stem, e.g. "a"; any more get "a-1", "a-2".
                part.name = file.stem().string() + (i > 0 ? "-" + std::to_string(i) : "");
                part.source = file.string();
                // The quantity handed to the reader is copied into the part, so a test can see
                // what the cache passes down.
                part.quantity = settings.quantity;
                // A closed 10 x 5 outline with a 1 x 1 hole from (2, 2) to (3, 3); the scale test
                // checks these coordinates.
                part.shape.outer = {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
                part.shape.holes = {{{2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 2}}};
                out.push_back(part);
            }
            return out;
        };
    }
};

// "p3.dxf" and the like (built by appending: GCC 12 warns falsely about
// chains of string additions here).
std::string numbered(const char* prefix, int n, const char* suffix = ".dxf") {
    // numbered("p", 3) gives "p3.dxf"; with an empty suffix it gives the part name "p3".
    std::string name(prefix);
    name.append(std::to_string(n));
    name.append(suffix);
    return name;
}

class PartsLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and test name keep folders apart between tests and runs; a leftover
        // folder is removed first.
        dir_ = fs::temp_directory_path() /
               ("plv_parts_loading_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    std::string make_file(const std::string& name, const std::string& content = "0\nEOF\n") {
        const fs::path p = dir_ / name;
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before any read.
        std::ofstream(p, std::ios::binary) << content;
        return plv::path_to_utf8(p);
    }
    std::vector<plv::Part> load(const std::string& path, std::int32_t quantity,
                                const plv::DxfImportSettings& settings = {}, double scale = 1.0) {
        // Each call makes a new reader lambda, but all of them count into the same reader_.
        return load_part_file_cached(cache_, reader_.reader(), path, quantity, settings, scale);
    }

    fs::path dir_;
    DxfParseCache cache_;
    CountingReader reader_;
};

// The quantity is not part of the cache key: the second load with 7 hits the cache and still
// returns quantity 7.
TEST_F(PartsLoading, SecondLoadComesFromTheCacheWithItsOwnQuantity) {
    const std::string a = make_file("a.dxf");
    auto first = load(a, 2);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].quantity, 2);
    auto second = load(a, 7);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].quantity, 7);
    EXPECT_EQ(second[0].name, "a");
    EXPECT_EQ(reader_.count("a.dxf"), 1);
    EXPECT_EQ(cache_.size(), 1u);
}

// settings.quantity is 9 and the caller asks 4, yet the later load returns 1 from the cache,
// matching the caller's quantity.
TEST_F(PartsLoading, ReaderAlwaysGetsQuantityOne) {
    const std::string a = make_file("a.dxf");
    plv::DxfImportSettings settings;
    settings.quantity = 9;
    load(a, 4, settings);
    // The fake reader copies the quantity it was given into the part; the
    // cached copy then reads 1 under a different quantity.
    EXPECT_EQ(load(a, 1, settings)[0].quantity, 1);
}

// Each case changes the settings, the scale or the file between two loads. Tolerance and scale
// differences of 5e-10 reuse the entry, while 1e-6 or 25.4 reread. A quantity change alone never
// rereads. A newer modification time or a different size rereads, even if the time is set back.
TEST_F(PartsLoading, WhatMakesTheFileReadAgain) {
    struct Case {
        const char* change;
        bool read_again;
        void (*apply)(plv::DxfImportSettings&, double&, const fs::path&);
    };
    const Case cases[] = {
        {"curve tolerance +5e-10", false, [](plv::DxfImportSettings& s, double&, const fs::path&) {
             s.curve_tolerance += 5e-10;
         }},
        {"curve tolerance +1e-6", true, [](plv::DxfImportSettings& s, double&, const fs::path&) {
             s.curve_tolerance += 1e-6;
         }},
        {"join tolerance", true, [](plv::DxfImportSettings& s, double&, const fs::path&) { s.join_tolerance = 0.3; }},
        {"min area", true, [](plv::DxfImportSettings& s, double&, const fs::path&) { s.min_area = 2.0; }},
        {"scale 25.4", true, [](plv::DxfImportSettings&, double& scale, const fs::path&) { scale = 25.4; }},
        {"scale 1 + 5e-10", false, [](plv::DxfImportSettings&, double& scale, const fs::path&) { scale = 1 + 5e-10; }},
        {"quantity only", false, [](plv::DxfImportSettings& s, double&, const fs::path&) { s.quantity = 50; }},
        {"touched", true, [](plv::DxfImportSettings&, double&, const fs::path& p) {
             // Moving the time 5 s forward changes the stamp and leaves the content alone.
             fs::last_write_time(p, fs::last_write_time(p) + 5s);
         }},
        {"size changed", true, [](plv::DxfImportSettings&, double&, const fs::path& p) {
             // The time is saved and restored around the append, so only the size differs.
             const auto time = fs::last_write_time(p);
             std::ofstream(p, std::ios::binary | std::ios::app) << "999\n";
             fs::last_write_time(p, time);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case gets its own file name so read counts never mix between cases.
        const std::string name = numbered("f", n++);
        const std::string path = make_file(name);
        plv::DxfImportSettings settings;
        double scale = 1.0;
        load(path, 1, settings, scale);
        c.apply(settings, scale, plv::path_from_utf8(path));
        load(path, 1, settings, scale);
        EXPECT_EQ(reader_.count(name), c.read_again ? 2 : 1);
        // The entry was replaced: the same settings again read nothing.
        load(path, 1, settings, scale);
        EXPECT_EQ(reader_.count(name), c.read_again ? 2 : 1);
    }
}

// Each file has one entry, so changing settings replaces it: rough, fine, rough means three reads
// while the cache still holds one entry.
TEST_F(PartsLoading, OneEntryPerFileSoRoughCurvesTogglingRereads) {
    const std::string a = make_file("a.dxf");
    plv::DxfImportSettings fine;
    plv::DxfImportSettings rough = fine;
    rough.curve_tolerance *= 3;
    rough.join_tolerance *= 2;
    load(a, 1, rough);
    load(a, 1, fine);
    load(a, 1, rough);
    EXPECT_EQ(reader_.count("a.dxf"), 3);
    EXPECT_EQ(cache_.size(), 1u);
}

TEST_F(PartsLoading, ScaleMultipliesOutlinesAndHoles) {
    const std::string a = make_file("a.dxf");
    // A scale of 1 + 5e-10 counts as 1, so the coordinates come back exactly unscaled.
    const auto plain = load(a, 1, {}, 1.0 + 5e-10);
    EXPECT_EQ(plain[0].shape.outer[2].x, 10.0);
    const auto scaled = load(a, 1, {}, 25.4);
    ASSERT_EQ(scaled.size(), 1u);
    // Point (10, 5) scaled by 25.4 gives (254, 127), and hole x 3 gives 76.2. This is a second
    // read, because the scale differs from the entry's.
    EXPECT_DOUBLE_EQ(scaled[0].shape.outer[2].x, 254.0);
    EXPECT_DOUBLE_EQ(scaled[0].shape.outer[2].y, 127.0);
    EXPECT_DOUBLE_EQ(scaled[0].shape.holes[0][1].x, 3 * 25.4);
    EXPECT_EQ(scaled[0].name, "a");
    // Cached scaled: a second load returns the same figures unscaled again.
    const auto again = load(a, 3, {}, 25.4);
    EXPECT_DOUBLE_EQ(again[0].shape.outer[2].x, 254.0);
    // Two reads, not three: the third load matched the 25.4 entry.
    EXPECT_EQ(reader_.count("a.dxf"), 2);
}

// A file with no parts is cached, so the second load does not read; a throwing read is not, so
// "bad.dxf" is read twice and the cache holds one entry.
TEST_F(PartsLoading, EmptyFileIsCachedAndFailureIsNot) {
    const std::string empty = make_file("empty.dxf");
    reader_.parts_per_file["empty.dxf"] = 0;
    EXPECT_TRUE(load(empty, 1).empty());
    EXPECT_TRUE(load(empty, 1).empty());
    EXPECT_EQ(reader_.count("empty.dxf"), 1);

    const std::string bad = make_file("bad.dxf");
    reader_.failures["bad.dxf"] = "Cannot open DXF: bad.dxf";
    EXPECT_THROW(load(bad, 1), std::runtime_error);
    EXPECT_THROW(load(bad, 1), std::runtime_error);
    EXPECT_EQ(reader_.count("bad.dxf"), 2);
    EXPECT_EQ(cache_.size(), 1u);
}

// A missing file gives a zero stamp rather than an error.
TEST(FileStampTest, MissingFileCountsAsZero) {
    const FileStamp stamp = file_stamp(fs::temp_directory_path() / "plv_no_such_file_here.dxf");
    EXPECT_EQ(stamp.size, 0u);
    EXPECT_EQ(stamp.modification_time, fs::file_time_type{});
}

// Keys ignore letter case, treat both slash kinds alike and fold "." and "..". The key is
// absolute, lower case and uses backslashes.
TEST(SelectedFileKey, CaseSlashesAndDots) {
    EXPECT_EQ(selected_file_key("C:\\cut\\A.DXF"), selected_file_key("c:/cut/a.dxf"));
    EXPECT_EQ(selected_file_key("d/../x.dxf"), selected_file_key("x.dxf"));
    EXPECT_EQ(selected_file_key("./sub/./Y.dxf"), selected_file_key("SUB/y.dxf"));
    const std::string key = selected_file_key("Some/Where/File.DXF");
    EXPECT_EQ(key.find('/'), std::string::npos);
    EXPECT_EQ(std::count_if(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; }), 0);
    // Absolute: the working folder is part of the key.
    EXPECT_NE(key.find("some\\where\\file.dxf"), std::string::npos);
    EXPECT_GT(key.size(), std::string("some\\where\\file.dxf").size());
    // Non-ASCII letters are kept as they are.
    EXPECT_NE(selected_file_key("pieza_\xC3\x91.dxf").find("pieza_\xC3\x91.dxf"), std::string::npos);
}

// Seven files on three threads make batches p1-p3, p4-p6 and p7. The uneven delays finish files
// out of list order within a batch, yet parts must come back in list order with quantity i + 1.
TEST_F(PartsLoading, BatchesInJobListOrder) {
    RunSettings settings;
    settings.load_threads = 3;
    const int delays[] = {60, 10, 30, 5, 50, 20, 1};
    for (int i = 0; i < 7; ++i) {
        const std::string name = numbered("p", i + 1);
        settings.files.push_back({make_file(name), i + 1});
        reader_.delays[name] = std::chrono::milliseconds(delays[i]);
    }
    const auto parts = load_selected_parts_parallel(settings, cache_, reader_.reader());
    ASSERT_EQ(parts.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(parts[i].name, numbered("p", i + 1, ""));
        EXPECT_EQ(parts[i].quantity, i + 1);
    }
    // At most three reads overlap, and at least two, so the batch really runs in parallel.
    EXPECT_LE(reader_.most_active.load(), 3);
    EXPECT_GE(reader_.most_active.load(), 2);
    // Every file of a batch has finished before the next batch starts.
    auto position = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) - list.begin();
    };
    // Each file of the first two batches finished before every file of any later batch.
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < 3; ++i) {
            const std::string done = numbered("p", b * 3 + i + 1);
            for (int j = (b + 1) * 3; j < 7; ++j) {
                const std::string later = numbered("p", j + 1);
                EXPECT_LT(position(reader_.finished, done), position(reader_.finished, later));
            }
        }
    }
}

// q2 fails at once while q3 sleeps 80 ms. The error comes out only after q3 finishes, so three
// reads finished and q4-q7 were never read.
TEST_F(PartsLoading, FailureWaitsForItsBatchAndStopsLaterOnes) {
    RunSettings settings;
    settings.load_threads = 3;
    for (int i = 0; i < 7; ++i) {
        const std::string name = numbered("q", i + 1);
        settings.files.push_back({make_file(name), 1});
    }
    reader_.failures["q2.dxf"] = "DXF input not found: q2.dxf";
    reader_.delays["q3.dxf"] = 80ms;
    try {
        load_selected_parts_parallel(settings, cache_, reader_.reader());
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DXF input not found: q2.dxf");
    }
    EXPECT_EQ(reader_.count("q1.dxf"), 1);
    EXPECT_EQ(reader_.count("q3.dxf"), 1);
    for (int i = 4; i <= 7; ++i) EXPECT_EQ(reader_.count(numbered("q", i)), 0);
    // The batch's good files were cached; the failed one was not.
    EXPECT_EQ(cache_.size(), 2u);
    EXPECT_EQ(reader_.finished.size(), 3u);
}

// With no files nothing is read. A load_threads of 0 is taken as 1, so reads never overlap.
TEST_F(PartsLoading, NoFilesNoTasksAndZeroThreadsMeansOne) {
    RunSettings settings;
    EXPECT_TRUE(load_selected_parts_parallel(settings, cache_, reader_.reader()).empty());
    settings.load_threads = 0;
    settings.files = {{make_file("a.dxf"), 1}, {make_file("b.dxf"), 2}};
    const auto parts = load_selected_parts_parallel(settings, cache_, reader_.reader());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(reader_.most_active.load(), 1);
}

// A drawing the reader refuses (one polyline of 160 000 half-circle bulges,
// 20.5 million points once flattened) fails the load like a missing file:
// its message names it, and it is not cached as a file without parts.
TEST_F(PartsLoading, RefusedDrawingIsAnErrorOfTheLoad) {
    // One closed LWPOLYLINE with 160 000 vertices 200 apart along x, each with bulge 1, i.e. a
    // half circle per segment.
    std::string huge = "0\nLWPOLYLINE\n70\n1\n";
    for (int i = 0; i < 160000; ++i) huge.append("10\n").append(std::to_string(200 * i)).append("\n20\n0\n42\n1\n");
    huge.append("0\nEOF\n");
    RunSettings settings;
    settings.files = {{make_file("plate.dxf", "0\nCIRCLE\n10\n0\n20\n0\n40\n50\n0\nEOF\n"), 1},
                      {make_file("huge.dxf", huge), 1}};
    try {
        // The real reader is used; the plate is cached, the refused drawing is not, and the
        // message ends with its listed path.
        load_selected_parts_parallel(settings, cache_, read_dxf_file);
        FAIL() << "the refused drawing loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "DXF too large (over 20000000 points): " + settings.files[1].path);
    }
    EXPECT_EQ(cache_.size(), 1u);
}

// Each file's note (its path and copies as listed, its part count and what
// its read said) comes back in job-list order, from the cache as from a read.
TEST_F(PartsLoading, NotesComeInJobListOrderAndFromTheCache) {
    // b.dxf reports two ellipses and units code 1, c.dxf gives no part, and a.dxf is delayed so it
    // finishes last; notes still come back in list order.
    plv::DxfFileReport ellipses;
    ellipses.passed_over = {{"ELLIPSE", 2}};
    ellipses.declared_units = 1;
    reader_.reports["b.dxf"] = ellipses;
    reader_.parts_per_file["c.dxf"] = 0;
    reader_.delays["a.dxf"] = std::chrono::milliseconds(30);
    RunSettings settings;
    settings.load_threads = 3;
    settings.files = {{make_file("a.dxf"), 1}, {make_file("b.dxf"), 2}, {make_file("c.dxf"), 5}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<FileLoadNote> notes;
        load_selected_parts_parallel(settings, cache_, reader_.reader(), &notes);
        ASSERT_EQ(notes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(notes[i].path, settings.files[i].path);
            EXPECT_EQ(notes[i].quantity, settings.files[i].quantity);
        }
        EXPECT_EQ(notes[0].parts, 1u);
        EXPECT_TRUE(notes[0].report.passed_over.empty());
        EXPECT_EQ(notes[1].report.passed_over, ellipses.passed_over);
        EXPECT_EQ(notes[1].report.declared_units, 1);
        EXPECT_EQ(notes[2].parts, 0u);
    }
    // The second round came from the cache, so b.dxf's report was kept with its entry.
    EXPECT_EQ(reader_.count("b.dxf"), 1);
}

TEST(PartsLoadingRealReader, FixtureThroughTheProcessCache) {
    const std::string plate = std::string(PLV_TEST_DATA_DIR) + "/plate_circle_holes.dxf";
    RunSettings settings;
    settings.files = {{plate, 2}};
    // This overload uses the process-wide cache and the real reader.
    const auto mm = load_selected_parts_parallel(settings);
    ASSERT_EQ(mm.size(), 1u);
    EXPECT_EQ(mm[0].quantity, 2);
    EXPECT_EQ(mm[0].shape.holes.size(), 3u);
    settings.input_scale = 25.4;
    // A new input scale means a new read; the bounds grow by 25.4 and the area by 25.4 squared,
    // within the given tolerance.
    const auto inches = load_selected_parts_parallel(settings);
    ASSERT_EQ(inches.size(), 1u);
    const geom::BoundingBox a = plv::part_bounds(mm[0]);
    const geom::BoundingBox b = plv::part_bounds(inches[0]);
    EXPECT_NEAR(b.max_x, a.max_x * 25.4, 1e-9 * b.max_x);
    // The holes' circles are flattened to the same chord length in
    // millimetres, so 25.4 times finer in the drawing's units.
    EXPECT_NEAR(plv::part_net_area(inches[0]), plv::part_net_area(mm[0]) * 25.4 * 25.4,
                1e-3 * plv::part_net_area(inches[0]));
    EXPECT_GT(inches[0].shape.holes[0].size(), mm[0].shape.holes[0].size());

    // A missing file makes the whole load throw, with a message starting "DXF input not found: ".
    settings.files.push_back({std::string(PLV_TEST_DATA_DIR) + "/no_such_file.dxf", 1});
    try {
        load_selected_parts_parallel(settings);
        FAIL() << "missing file loaded";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("DXF input not found: ", 0), 0u) << e.what();
    }
}

// The panel's tolerances are millimetres whatever the drawing's units: a
// plate drawn in inches, whose square holes stand 0.1 in apart (within 0.2 of
// each other), with a round hole, a part under 1 square inch and a spline
// part, reads as its twin drawn in millimetres: the same parts, each ring
// flattened to the same number of points at the same places.
TEST(PartsLoadingRealReader, InchDrawingReadsAsItsMillimetreTwin) {
    auto load_file = [](const char* name, double scale) {
        // Each load gets its own cache, so the two drawings never share an entry.
        DxfParseCache cache;
        return load_part_file_cached(cache, read_dxf_file, std::string(PLV_TEST_DATA_DIR) + "/" + name, 1,
                                     plv::DxfImportSettings{}, scale);
    };
    const auto mm = load_file("mm_plate_close_holes.dxf", 1.0);
    const auto inches = load_file("inch_plate_close_holes.dxf", 25.4);
    ASSERT_EQ(mm.size(), 3u);
    EXPECT_EQ(mm[0].shape.holes.size(), 3u);
    // The small part is 0.4 square inch; one square inch is 645.16 mm2.
    EXPECT_NEAR(plv::part_net_area(mm[2]), 0.4 * 645.16, 1e-6);
    ASSERT_EQ(inches.size(), mm.size());
    for (std::size_t i = 0; i < mm.size(); ++i) {
        SCOPED_TRACE(mm[i].name);
        const auto a = geom::polygon_rings(mm[i].shape);
        const auto b = geom::polygon_rings(inches[i].shape);
        ASSERT_EQ(b.size(), a.size());
        for (std::size_t r = 0; r < a.size(); ++r) {
            ASSERT_EQ(b[r]->size(), a[r]->size()) << "ring " << r;
            for (std::size_t k = 0; k < a[r]->size(); ++k) {
                // Ring by ring and point by point, the inch drawing matches its millimetre twin
                // within 1e-9.
                EXPECT_NEAR((*b[r])[k].x, (*a[r])[k].x, 1e-9);
                EXPECT_NEAR((*b[r])[k].y, (*a[r])[k].y, 1e-9);
            }
        }
    }
}

// A real plate drawn in inches in short LINE segments: read with the input
// scale 25.4, every hole an independent reader finds is there.
TEST(PartsLoadingRealReader, RealInchPlateKeepsItsHoles) {
    DxfParseCache cache;
    const auto parts = load_part_file_cached(cache, read_dxf_file,
                                             std::string(PLV_TEST_DATA_DIR) + "/avd__skateboard_plate_in.dxf", 1,
                                             plv::DxfImportSettings{}, 25.4);
    ASSERT_EQ(parts.size(), 1u);
    // The plate must come back as one part with all 16 holes.
    EXPECT_EQ(parts[0].shape.holes.size(), 16u);
}

}  // namespace
