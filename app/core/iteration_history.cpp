/*
 * Stores a run's iterations compactly. push_back appends each iteration's candidate scores and
 * shuffled flags to shared pools, then a record holding the pool size after them, so entry i owns
 * the pool range from entry i-1's end to its own. Reads compute that range and rebuild entries on
 * demand. Clearing, assignment and replacement bump the generation; appends do not.
 */
#include "app/core/iteration_history.hpp"

namespace app {

// Pool first, record second, so candidates_end counts this entry's candidates. Example: 3
// candidates, then 2, give ends 3 and 5, so entry 1 spans [3, 5).
void IterationHistory::push_back(const plv::IterationStats& stats) {
    for (const plv::CandidateScore& c : stats.candidates) {
        scores_.push_back(c.score);
        shuffled_.push_back(c.shuffled);
    }
    records_.push_back(Record{stats.iteration_best_score, stats.best_score, stats.improvement,
                              stats.utilization, stats.seconds_between_improvements, stats.iteration,
                              stats.best_from_shuffle, static_cast<std::uint64_t>(scores_.size())});
}

void IterationHistory::clear() {
    // Swapping with empty ones gives the blocks back; clear() may keep some.
    std::deque<Record>().swap(records_);
    std::deque<double>().swap(scores_);
    std::vector<bool>().swap(shuffled_);
    ++generation_;
}

// Clears once, so the generation rises by one however many entries follow.
IterationHistory& IterationHistory::operator=(const std::vector<plv::IterationStats>& all) {
    clear();
    for (const plv::IterationStats& s : all) push_back(s);
    return *this;
}

// After the swap, other holds this history's old entries; clearing it frees them and bumps other's
// generation too.
void IterationHistory::replace_with(IterationHistory&& other) {
    records_.swap(other.records_);
    scores_.swap(other.scores_);
    shuffled_.swap(other.shuffled_);
    other.clear();
    ++generation_;
}

bool IterationHistory::holds(const std::vector<plv::IterationStats>& all) const {
    if (all.size() != records_.size()) return false;
    if (all.empty()) return true;
    return records_.front().iteration == all.front().iteration &&
           records_.back().iteration == all.back().iteration;
}

// Builds a copy of every candidate, so the cost grows with the candidate count; the field readers
// avoid it.
plv::IterationStats IterationHistory::operator[](std::size_t i) const {
    const Record& r = records_[i];
    plv::IterationStats s;
    s.iteration = r.iteration;
    s.iteration_best_score = r.iteration_best_score;
    s.best_score = r.best_score;
    s.improvement = r.improvement;
    s.utilization = r.utilization;
    s.seconds_between_improvements = r.seconds_between_improvements;
    s.best_from_shuffle = r.best_from_shuffle;
    const std::size_t n = candidate_count(i);
    s.candidates.reserve(n);
    for (std::size_t k = 0; k < n; ++k) s.candidates.push_back(candidate(i, k));
    return s;
}

std::size_t IterationHistory::candidate_count(std::size_t i) const {
    return static_cast<std::size_t>(records_[i].candidates_end) - candidates_begin(i);
}

// Requires k < candidate_count(i); a larger k reaches into the next entry's candidates.
plv::CandidateScore IterationHistory::candidate(std::size_t i, std::size_t k) const {
    const std::size_t at = candidates_begin(i) + k;
    return plv::CandidateScore{scores_[at], shuffled_[at]};
}

}  // namespace app
