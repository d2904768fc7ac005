/*
 * Loads a job's part files, reusing earlier parses through a mutex-guarded cache keyed by the
 * normalised path. A load stamps the file and looks it up. On a miss it reads the file with
 * tolerances converted into drawing units, scales the parts to millimetres and stores them with
 * quantity 1; the asked-for quantity goes only onto the copy returned.
 * load_selected_parts_parallel runs one such load per file in async tasks, batch by batch,
 * collects parts and notes in job-list order and rethrows the first failure.
 */
#include "app/core/parts_loading.hpp"

#include "dxf/part_builder.hpp"
#include "dxf/paths.hpp"
#include "geometry/primitives.hpp"

#include <cmath>
#include <exception>
#include <future>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// Only ASCII A to Z is folded; other bytes, UTF-8 sequences included, pass unchanged.
std::string fold_key(std::string key) {
    for (char& ch : key) {
        if (ch == '/') {
            ch = '\\';
        } else if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return key;
}

}  // namespace

std::string selected_file_key(const std::string& path) {
    const fs::path given = plv::path_from_utf8(path);
    // Made absolute first: the library leaves a relative path relative when
    // none of it exists, and the key must not depend on how it was typed.
    std::error_code ec;
    const fs::path absolute = fs::absolute(given, ec);
    if (ec) return fold_key(plv::path_to_utf8(given.lexically_normal()));
    // weakly_canonical resolves the existing leading part of the path through the filesystem and
    // normalises the rest lexically.
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec) resolved = absolute.lexically_normal();
    return fold_key(plv::path_to_utf8(resolved));
}

FileStamp file_stamp(const fs::path& file) {
    FileStamp stamp;
    std::error_code ec;
    // On a size error both fields stay 0; on a time error the size is kept and the time keeps its
    // default.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return stamp;
    stamp.size = static_cast<std::uint64_t>(size);
    const fs::file_time_type time = fs::last_write_time(file, ec);
    if (!ec) stamp.modification_time = time;
    return stamp;
}

bool cache_entry_matches(const DxfCacheEntry& entry, const FileStamp& stamp,
                         const plv::DxfImportSettings& settings, double scale) {
    // Size and time must match exactly, and the floating settings within 1e-9; quantity is not
    // compared.
    return entry.file_size == stamp.size && entry.modification_time == stamp.modification_time &&
           std::abs(settings.curve_tolerance - entry.curve_tolerance) <= 1e-9 &&
           std::abs(settings.join_tolerance - entry.join_tolerance) <= 1e-9 &&
           std::abs(settings.min_area - entry.min_area) <= 1e-9 && std::abs(scale - entry.scale) <= 1e-9;
}

std::shared_ptr<const std::vector<plv::Part>> DxfParseCache::find(const std::string& key,
                                                                  const FileStamp& stamp,
                                                                  const plv::DxfImportSettings& settings,
                                                                  double scale, plv::DxfFileReport* report) const {
    // Only the map look-up and the copies of the pointer and report happen under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end() || !cache_entry_matches(it->second, stamp, settings, scale)) return nullptr;
    if (report != nullptr) *report = it->second.report;
    return it->second.parts;
}

void DxfParseCache::insert(const std::string& key, DxfCacheEntry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Overwrites any earlier entry for the key; when two tasks read the same file, both insert and
    // the later one stays.
    entries_[key] = std::move(entry);
}

std::size_t DxfParseCache::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

DxfParseCache& dxf_parse_cache() {
    // Deliberately never deleted (see the header).
    static DxfParseCache* const cache = new DxfParseCache();
    return *cache;
}

std::vector<plv::Part> read_dxf_file(const fs::path& file, const plv::DxfImportSettings& settings,
                                     plv::DxfFileReport& report) {
    std::vector<plv::DxfFileReport> reports;
    std::vector<plv::Part> parts = plv::load_dxf_parts({file}, settings, &reports);
    // With no report from the loader, report keeps whatever the caller passed in.
    if (!reports.empty()) report = std::move(reports.front());
    return parts;
}

namespace {

std::vector<plv::Part> with_quantity(const std::vector<plv::Part>& parts, std::int32_t quantity) {
    std::vector<plv::Part> out = parts;
    for (plv::Part& part : out) part.quantity = quantity;
    return out;
}

// The panel's tolerances and minimum area are millimetres; the reader
// applies them in the drawing's own units, which the input scale turns into
// millimetres only after reading.
plv::DxfImportSettings in_drawing_units(plv::DxfImportSettings settings, double scale) {
    // A scale of 1, zero, a negative scale or NaN leaves the settings as they are. Example: at
    // 25.4, a curve tolerance of 0.1 becomes about 0.0039 drawing units and a minimum area of 100
    // becomes about 0.155.
    if (std::abs(scale - 1.0) < 1e-9 || !(scale > 0.0)) return settings;
    settings.curve_tolerance /= scale;
    settings.join_tolerance /= scale;
    settings.min_area /= scale * scale;
    settings.mm_per_unit = scale;
    return settings;
}

}  // namespace

std::vector<plv::Part> load_part_file_cached(DxfParseCache& cache, const PartFileReader& reader,
                                             const std::string& path, std::int32_t quantity,
                                             plv::DxfImportSettings settings, double scale,
                                             plv::DxfFileReport* report) {
    // Forced to 1 so the reader and the cached parts never depend on the requested quantity.
    settings.quantity = 1;
    const std::string key = selected_file_key(path);
    const fs::path file = plv::path_from_utf8(path);
    // Stamped before the read: if the file changes while it is read, the entry keeps the older
    // stamp, so the next look-up misses and reads again.
    const FileStamp stamp = file_stamp(file);
    if (auto cached = cache.find(key, stamp, settings, scale, report)) return with_quantity(*cached, quantity);

    plv::DxfFileReport said;
    // No lock is held here; a throw leaves the cache untouched and reaches the caller.
    std::vector<plv::Part> parts = reader(file, in_drawing_units(settings, scale), said);
    if (std::abs(scale - 1.0) >= 1e-9) {
        for (plv::Part& part : parts) plv::scale_part(part, scale);
    }
    for (plv::Part& part : parts) part.quantity = 1;
    DxfCacheEntry entry;
    entry.file_size = stamp.size;
    entry.modification_time = stamp.modification_time;
    // Stored in millimetres as given, because find compares them with the caller's settings, not
    // with the converted ones.
    entry.curve_tolerance = settings.curve_tolerance;
    entry.join_tolerance = settings.join_tolerance;
    entry.min_area = settings.min_area;
    entry.scale = scale;
    // The cache gets its own copy, so the quantities set below never reach the stored parts.
    entry.parts = std::make_shared<const std::vector<plv::Part>>(parts);
    entry.report = said;
    cache.insert(key, std::move(entry));
    if (report != nullptr) *report = std::move(said);
    for (plv::Part& part : parts) part.quantity = quantity;
    return parts;
}

std::vector<plv::Part> load_part_file_cached(const std::string& path, std::int32_t quantity,
                                             const plv::DxfImportSettings& settings, double scale) {
    return load_part_file_cached(dxf_parse_cache(), read_dxf_file, path, quantity, settings, scale);
}

std::vector<plv::Part> load_selected_parts_parallel(const RunSettings& settings, DxfParseCache& cache,
                                                    const PartFileReader& reader, std::vector<FileLoadNote>* notes) {
    std::vector<plv::Part> result;
    const std::vector<SelectedFile>& files = settings.files;
    if (notes != nullptr) notes->clear();
    if (files.empty()) return result;
    // One per file, each written by its own task.
    std::vector<FileLoadNote> said(files.size());
    // A zero or negative thread count still gives batches of one. Example: 5 files with
    // load_threads 2 run as [0,2), [2,4), [4,5).
    const std::size_t batch = static_cast<std::size_t>(std::max<std::int32_t>(settings.load_threads, 1));
    for (std::size_t first = 0; first < files.size(); first += batch) {
        const std::size_t end = std::min(files.size(), first + batch);
        std::vector<std::future<std::vector<plv::Part>>> tasks;
        tasks.reserve(end - first);
        // Should starting a task fail, the futures made so far still wait
        // for their tasks when destroyed.
        for (std::size_t i = first; i < end; ++i) {
            // Each task gets its own copies of the path and settings and writes only its own
            // note's report. Cache and reader are shared by reference and outlive the tasks, since
            // every future is waited on here.
            tasks.push_back(std::async(std::launch::async, [&cache, &reader, path = files[i].path,
                                                             quantity = files[i].quantity,
                                                             import = settings.import_settings,
                                                             scale = settings.input_scale, note = &said[i]] {
                return load_part_file_cached(cache, reader, path, quantity, import, scale, &note->report);
            }));
        }
        std::exception_ptr failure;
        // Every future is waited on even after a failure, so the whole batch has finished before
        // the rethrow; parts after the first failure are not appended.
        for (std::size_t k = 0; k < tasks.size(); ++k) {
            auto& task = tasks[k];
            try {
                std::vector<plv::Part> parts = task.get();
                // The rest of the note is filled here, on the calling thread, only for tasks that
                // succeeded.
                FileLoadNote& note = said[first + k];
                note.path = files[first + k].path;
                note.quantity = files[first + k].quantity;
                note.parts = parts.size();
                note.min_area = settings.import_settings.min_area;
                if (!failure) result.insert(result.end(), std::make_move_iterator(parts.begin()),
                                            std::make_move_iterator(parts.end()));
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    // After a failure, notes stays empty, as cleared above.
    if (notes != nullptr) *notes = std::move(said);
    return result;
}

std::vector<plv::Part> load_selected_parts_parallel(const RunSettings& settings, std::vector<FileLoadNote>* notes) {
    return load_selected_parts_parallel(settings, dxf_parse_cache(), read_dxf_file, notes);
}

}  // namespace app
