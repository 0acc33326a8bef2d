#include "fake_platform.h"

#include <algorithm>
#include <stdexcept>

namespace fakes {

void FakePlatform::AddProcess(std::string image_name, std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    processes_.emplace_back(std::move(image_name), pid);
}

void FakePlatform::FailListings(int count, std::string message) {
    std::lock_guard lock(mutex_);
    failing_listings_ = count;
    listing_failure_ = std::move(message);
}

void FakePlatform::FailNextListingOf(std::string image_name, std::string message) {
    std::lock_guard lock(mutex_);
    narrow_failures_[std::move(image_name)] = std::move(message);
}

void FakePlatform::AddDirectory(std::string path) {
    std::lock_guard lock(mutex_);
    directories_.insert(std::move(path));
}

void FakePlatform::AddFile(std::string path) {
    std::lock_guard lock(mutex_);
    files_.insert(std::move(path));
}

void FakePlatform::AddProgram(std::string path) {
    std::lock_guard lock(mutex_);
    programs_.insert(std::move(path));
}

void FakePlatform::FailStarts(std::string message) {
    std::lock_guard lock(mutex_);
    start_failure_ = std::move(message);
}

void FakePlatform::SetStartedProgramsAppear(bool appear) {
    std::lock_guard lock(mutex_);
    started_programs_appear_ = appear;
}

void FakePlatform::SetStartedProgramsAppearAfter(int seconds) {
    std::lock_guard lock(mutex_);
    appear_after_ = seconds;
}

void FakePlatform::NeverAppears(std::string image_name) {
    std::lock_guard lock(mutex_);
    never_appear_.insert(std::move(image_name));
}

void FakePlatform::At(std::int64_t second, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.emplace(second, std::move(event));
}

void FakePlatform::EndProcess(std::string_view image_name) {
    std::lock_guard lock(mutex_);
    std::erase_if(processes_,
                  [image_name](const auto& entry) { return entry.first == image_name; });
}

std::int64_t FakePlatform::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::vector<std::string> FakePlatform::Timeline() const {
    std::lock_guard lock(mutex_);
    return timeline_;
}

void FakePlatform::Log(std::string what) {
    timeline_.push_back(std::to_string(now_) + " " + what);
}

void FakePlatform::AddAppearedProcesses() {
    std::erase_if(pending_, [this](const auto& entry) {
        if (entry.first > now_) {
            return false;
        }
        processes_.emplace_back(entry.second, next_pid_++);
        return true;
    });
}

std::vector<std::string> FakePlatform::Notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
}

std::vector<StartCall> FakePlatform::Starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::vector<std::string> FakePlatform::Kills() const {
    std::lock_guard lock(mutex_);
    return kills_;
}

std::vector<std::optional<std::string>> FakePlatform::ListingRequests() const {
    std::lock_guard lock(mutex_);
    return listing_requests_;
}

int FakePlatform::SleptSeconds() const {
    std::lock_guard lock(mutex_);
    return slept_seconds_;
}

void FakePlatform::ShowNotice(std::string_view text) {
    std::lock_guard lock(mutex_);
    notices_.emplace_back(text);
    Log("notice " + std::string(text));
}

process::Listing FakePlatform::GetRunningProcessNames(std::optional<std::string_view> name) {
    std::lock_guard lock(mutex_);
    listing_requests_.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
    AddAppearedProcesses();
    const std::string what = name ? "list " + std::string(*name) : std::string("list");
    if (failing_listings_ > 0) {
        --failing_listings_;
        Log(what + " failed");
        return process::ListingFailure{listing_failure_};
    }
    if (name) {
        if (auto failure = narrow_failures_.find(*name); failure != narrow_failures_.end()) {
            process::ListingFailure result{failure->second};
            narrow_failures_.erase(failure);
            Log(what + " failed");
            return result;
        }
    }
    Log(what);
    process::ProcessSnapshot snapshot;
    for (const auto& [image_name, pid] : processes_) {
        process::RecordProcess(snapshot, image_name, pid, name);
    }
    return snapshot;
}

process::StartResult FakePlatform::StartProgram(std::string_view folder, std::string_view name) {
    std::lock_guard lock(mutex_);
    starts_.push_back({std::string(folder), std::string(name)});
    Log("start " + std::string(name));
    if (start_failure_) {
        return process::StartFailure{*start_failure_};
    }
    if (!programs_.contains(process::JoinFolderAndName(folder, name))) {
        return process::StartFailure{"not a program"};
    }
    if (started_programs_appear_ && !never_appear_.contains(name)) {
        pending_.emplace_back(now_ + appear_after_, std::string(name));
        AddAppearedProcesses();
    }
    return std::nullopt;
}

void FakePlatform::SilentKillProcess(std::string_view exe) {
    std::lock_guard lock(mutex_);
    kills_.emplace_back(exe);
    Log("kill " + std::string(exe));
    std::erase_if(processes_, [exe](const auto& entry) { return entry.first == exe; });
    std::erase_if(pending_, [exe](const auto& entry) { return entry.second == exe; });
}

bool FakePlatform::IsDirectory(std::string_view path) {
    std::lock_guard lock(mutex_);
    return directories_.contains(path);
}

bool FakePlatform::Exists(std::string_view path) {
    std::lock_guard lock(mutex_);
    return directories_.contains(path) || files_.contains(path) || programs_.contains(path);
}

void FakePlatform::Sleep(int seconds) {
    std::lock_guard lock(mutex_);
    if (seconds > 0) {
        slept_seconds_ += seconds;
    }
}

void FakePlatform::Wait(supervision::SupervisorState& state,
                        std::optional<std::chrono::seconds> length, supervision::WakeOn wake_on) {
    auto requested = [&] {
        return state.EXITED.load() ||
               (wake_on == supervision::WakeOn::ExitOrPass && state.FORCE.load());
    };
    std::optional<std::int64_t> end;
    {
        std::lock_guard lock(mutex_);
        Log(length ? "wait " + std::to_string(length->count()) + "s" : "wait until request");
        if (length) {
            end = now_ + length->count();
        }
    }
    if (requested()) {
        return;
    }
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard lock(mutex_);
            auto next = events_.begin();
            if (next == events_.end() || (end && next->first > *end)) {
                if (!end) {
                    throw std::logic_error("a wait without end that nothing is scheduled to end");
                }
                now_ = *end;
                return;
            }
            now_ = std::max(now_, next->first);
            event = std::move(next->second);
            events_.erase(next);
        }
        event();
        if (requested()) {
            return;
        }
    }
}

}  // namespace fakes
