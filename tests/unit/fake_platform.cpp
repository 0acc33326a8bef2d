#include "fake_platform.h"

#include <algorithm>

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
}

process::Listing FakePlatform::GetRunningProcessNames(std::optional<std::string_view> name) {
    std::lock_guard lock(mutex_);
    listing_requests_.push_back(name ? std::optional<std::string>(*name) : std::nullopt);
    if (failing_listings_ > 0) {
        --failing_listings_;
        return process::ListingFailure{listing_failure_};
    }
    process::ProcessSnapshot snapshot;
    for (const auto& [image_name, pid] : processes_) {
        process::RecordProcess(snapshot, image_name, pid, name);
    }
    return snapshot;
}

process::StartResult FakePlatform::StartProgram(std::string_view folder, std::string_view name) {
    std::lock_guard lock(mutex_);
    starts_.push_back({std::string(folder), std::string(name)});
    if (start_failure_) {
        return process::StartFailure{*start_failure_};
    }
    if (!programs_.contains(process::JoinFolderAndName(folder, name))) {
        return process::StartFailure{"not a program"};
    }
    if (started_programs_appear_) {
        processes_.emplace_back(std::string(name), next_pid_++);
    }
    return std::nullopt;
}

void FakePlatform::SilentKillProcess(std::string_view exe) {
    std::lock_guard lock(mutex_);
    kills_.emplace_back(exe);
    std::erase_if(processes_, [exe](const auto& entry) { return entry.first == exe; });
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

}  // namespace fakes
