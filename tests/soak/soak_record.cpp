/*
 * Keeps a short window of the latest actions beside running counts, and prints that window with
 * the seed at each break, so that one can be read and replayed from the output alone.
 */
#include "soak_record.h"

#include <cstdio>

namespace soak {

std::string RunRecord::Since(Clock::time_point at) const {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(at - start_).count());
    return text;
}

void RunRecord::Action(const std::string& kind, const std::string& detail) {
    ++actions_;
    ++by_kind_[kind];
    // The oldest entry goes before the new one is added, so the window holds at most kKept entries
    // and a break prints no more than that.
    if (last_.size() == kKept) {
        last_.pop_front();
    }
    last_.push_back({Clock::now(), kind + (detail.empty() ? "" : ": " + detail)});
}

void RunRecord::Note(const std::string& text) {
    if (!last_.empty()) {
        last_.back().text += " (" + text + ")";
    }
}

void RunRecord::Break(const std::string& promise, const std::string& seen) {
    ++breaks_;
    ++by_promise_[promise];
    std::printf("BREAK at %s: %s\n  seen: %s\n  last actions:\n", Since(Clock::now()).c_str(),
                promise.c_str(), seen.c_str());
    for (const Entry& entry : last_) {
        std::printf("    %9s  %s\n", Since(entry.at).c_str(), entry.text.c_str());
    }
    std::printf("  replay: soak.exe --seed %llu\n", static_cast<unsigned long long>(seed_));
    std::fflush(stdout);
}

}  // namespace soak
