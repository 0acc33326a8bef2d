#pragma once
// The run's record: every action with the time it was taken, counts by kind, and every broken
// promise with what was seen and the actions that led to it. A break prints at once, with the
// seed that replays the run.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace soak {

using Clock = std::chrono::steady_clock;

class RunRecord {
  public:
    RunRecord(std::uint64_t seed, Clock::time_point start) : seed_(seed), start_(start) {}

    std::uint64_t seed() const { return seed_; }
    Clock::time_point start() const { return start_; }

    // `kind` counts the action; `detail` says what it did this time.
    void Action(const std::string& kind, const std::string& detail);
    // Adds to what the latest action did (a skip, what it found).
    void Note(const std::string& text);

    // Reports a broken promise by its name, with what was seen.
    void Break(const std::string& promise, const std::string& seen);

    int actions() const { return actions_; }
    int breaks() const { return breaks_; }
    const std::map<std::string, int>& by_kind() const { return by_kind_; }
    const std::map<std::string, int>& by_promise() const { return by_promise_; }
    // "12.4 s" since the start of the run.
    std::string Since(Clock::time_point at) const;

  private:
    struct Entry {
        Clock::time_point at;
        std::string text;
    };
    static constexpr std::size_t kKept = 20;

    std::uint64_t seed_;
    Clock::time_point start_;
    std::deque<Entry> last_;
    int actions_ = 0;
    int breaks_ = 0;
    std::map<std::string, int> by_kind_;
    std::map<std::string, int> by_promise_;
};

}  // namespace soak
