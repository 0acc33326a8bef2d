#pragma once
// A stand-in for the operating system in the native tests: a scripted process table that can
// fail on demand, a file system of known paths, recorded notices, starts, kills and sleeps, and
// time that passes without sleeping. Safe to share between threads.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "supervision/platform.h"

namespace fakes {

struct StartCall {
    std::string folder;
    std::string name;
    bool operator==(const StartCall&) const = default;
};

class FakePlatform final : public supervision::Platform {
  public:
    // --- the scripted world
    void AddProcess(std::string image_name, std::uint32_t pid);
    // The next `count` listings, full or narrow, fail with `message`.
    void FailListings(int count, std::string message);
    void AddDirectory(std::string path);
    void AddFile(std::string path);     // exists, but cannot be started
    void AddProgram(std::string path);  // exists and starts
    // Every start fails with `message`, program or not.
    void FailStarts(std::string message);
    // Whether a started program shows up in later listings (it does unless told otherwise).
    void SetStartedProgramsAppear(bool appear);

    // --- what happened
    std::vector<std::string> Notices() const;
    std::vector<StartCall> Starts() const;
    std::vector<std::string> Kills() const;
    std::vector<std::optional<std::string>> ListingRequests() const;  // nothing = full
    int SleptSeconds() const;

    // --- the platform
    void ShowNotice(std::string_view text) override;
    process::Listing GetRunningProcessNames(std::optional<std::string_view> name) override;
    process::StartResult StartProgram(std::string_view folder, std::string_view name) override;
    void SilentKillProcess(std::string_view exe) override;
    bool IsDirectory(std::string_view path) override;
    bool Exists(std::string_view path) override;
    void Sleep(int seconds) override;

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::uint32_t>> processes_;
    std::uint32_t next_pid_ = 5000;
    int failing_listings_ = 0;
    std::string listing_failure_;
    std::set<std::string, std::less<>> directories_;
    std::set<std::string, std::less<>> files_;
    std::set<std::string, std::less<>> programs_;
    std::optional<std::string> start_failure_;
    bool started_programs_appear_ = true;

    std::vector<std::string> notices_;
    std::vector<StartCall> starts_;
    std::vector<std::string> kills_;
    std::vector<std::optional<std::string>> listing_requests_;
    int slept_seconds_ = 0;
};

}  // namespace fakes
