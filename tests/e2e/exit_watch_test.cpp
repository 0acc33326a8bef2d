// The exit watch with real processes: an end the program orders by image name is never told as
// the tool's own, even when a listing taken just before it watches the process again; a copy
// started after it, and one it could not end, are watched as usual.

#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "process/exit_watcher_win32.h"
#include "process_fixture.h"

namespace e2e_process {
namespace {

constexpr std::size_t kVictimKey = 0;
constexpr std::size_t kWitnessKey = 1;

struct Report {
    std::size_t key;
    std::uint32_t pid;
    std::uint32_t exit_code;
};

// The ends the watcher told, from its thread.
class Reports {
  public:
    process::ExitWatcher::OnExit For(std::size_t key) {
        return [this, key](std::uint32_t pid, std::chrono::milliseconds, std::uint32_t code) {
            {
                std::lock_guard lock(mutex_);
                reports_.push_back({key, pid, code});
            }
            told_.notify_all();
        };
    }

    // The first report for `key`, once it has come.
    std::optional<Report> WaitFor(std::size_t key) {
        std::unique_lock lock(mutex_);
        std::optional<Report> found;
        told_.wait_for(lock, kPatience, [&] { return (found = FirstFor(key)).has_value(); });
        return found;
    }

    std::vector<Report> All() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

  private:
    std::optional<Report> FirstFor(std::size_t key) const {
        for (const Report& report : reports_) {
            if (report.key == key) {
                return report;
            }
        }
        return std::nullopt;
    }

    std::mutex mutex_;
    std::condition_variable told_;
    std::vector<Report> reports_;
};

class ExitWatch : public ProcessServices {
  protected:
    void SetUp() override {
        ProcessServices::SetUp();
        folder_ = Folder(L"tools");
        Place(L"standin.exe", folder_, "EwVictim.exe");
        Place(L"standin.exe", folder_, "EwWitness.exe");
    }

    std::uint32_t StartCopy(const std::string& name) {
        const process::StartResult result = process::StartProgram(Utf8(folder_), name, "");
        const auto* started = std::get_if<process::StartedProcess>(&result);
        return started != nullptr ? started->pid : 0;
    }

    std::wstring folder_;
};

// Ends process `pid` with `code` as a kill by name would; with `wait`, until it is gone.
void EndByPid(std::uint32_t pid, std::uint32_t code, bool wait) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(process, nullptr) << pid;
    TerminateProcess(process, code);
    if (wait) {
        EXPECT_EQ(WaitForSingleObject(process, 30'000), WAIT_OBJECT_0);
    }
    CloseHandle(process);
}

void AwaitGone(std::uint32_t pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process != nullptr) {
        EXPECT_EQ(WaitForSingleObject(process, 30'000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
}

// A listing taken just before the kill names the process still: the loop watches it again
// while the kill runs, or right after it returns while the process is dying.
TEST_F(ExitWatch, AnEndOrderedByNameIsNeverToldThoughAListingWatchesTheProcessAgain) {
    enum class Again { WhileKillRuns, AfterKillReturns };
    struct Case {
        const char* name;
        Again again;
    };
    const Case cases[] = {
        {"while the kill runs", Again::WhileKillRuns},
        {"after the kill returns", Again::AfterKillReturns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        process::ExitWatcher watcher;
        const std::uint32_t victim = StartCopy("EwVictim.exe");
        const std::uint32_t witness = StartCopy("EwWitness.exe");
        ASSERT_NE(victim, 0u);
        ASSERT_NE(witness, 0u);
        ASSERT_TRUE(watcher.Watch(kVictimKey, "EwVictim.exe", victim, reports.For(kVictimKey)));
        ASSERT_TRUE(watcher.Watch(kWitnessKey, "EwWitness.exe", witness, reports.For(kWitnessKey)));

        bool watched_again = false;
        watcher.EndName("ewvictim.EXE", [&] {
            if (c.again == Again::WhileKillRuns) {
                watched_again =
                    watcher.Watch(kVictimKey, "EwVictim.exe", victim, reports.For(kVictimKey));
            }
            EndByPid(victim, 0, false);
        });
        if (c.again == Again::AfterKillReturns) {
            watched_again =
                watcher.Watch(kVictimKey, "EwVictim.exe", victim, reports.For(kVictimKey));
        }
        EXPECT_FALSE(watched_again);
        AwaitGone(victim);

        // The witness ends after the victim has gone; the watch reports ends as it sees them,
        // the lower key first, so a report of the victim would come before this one.
        EndByPid(witness, 7, true);
        const std::optional<Report> told = reports.WaitFor(kWitnessKey);
        ASSERT_TRUE(told.has_value()) << "the witness's end was never told";
        EXPECT_EQ(told->pid, witness);
        EXPECT_EQ(told->exit_code, 7u);
        for (const Report& report : reports.All()) {
            EXPECT_NE(report.key, kVictimKey) << "told the end of process " << report.pid;
        }
    }
}

TEST_F(ExitWatch, ACopyStartedAfterTheKillIsWatchedAndItsEndTold) {
    Reports reports;
    process::ExitWatcher watcher;
    const std::uint32_t old_copy = StartCopy("EwVictim.exe");
    ASSERT_NE(old_copy, 0u);
    ASSERT_TRUE(watcher.Watch(kVictimKey, "EwVictim.exe", old_copy, reports.For(kVictimKey)));
    watcher.EndName("EwVictim.exe", [&] { EndByPid(old_copy, 0, true); });

    const std::uint32_t new_copy = StartCopy("EwVictim.exe");
    ASSERT_NE(new_copy, 0u);
    ASSERT_TRUE(watcher.Watch(kVictimKey, "EwVictim.exe", new_copy, reports.For(kVictimKey)));
    EndByPid(new_copy, 9, true);

    const std::optional<Report> told = reports.WaitFor(kVictimKey);
    ASSERT_TRUE(told.has_value()) << "the new copy's end was never told";
    EXPECT_EQ(told->pid, new_copy);
    EXPECT_EQ(told->exit_code, 9u);
    EXPECT_EQ(reports.All().size(), 1u);
}

// A tool running with rights the kill cannot reach survives it: once its end would have come,
// it is watched again.
TEST_F(ExitWatch, AProcessTheKillCouldNotEndIsWatchedAgainOnceItsEndWouldHaveCome) {
    Reports reports;
    const std::uint32_t survivor = StartCopy("EwVictim.exe");
    ASSERT_NE(survivor, 0u);

    process::ExitWatcher patient(std::chrono::minutes(10));
    patient.EndName("EwVictim.exe", [] {});
    EXPECT_FALSE(patient.Watch(kVictimKey, "EwVictim.exe", survivor, reports.For(kVictimKey)));

    process::ExitWatcher watcher(std::chrono::milliseconds(200));
    watcher.EndName("EwVictim.exe", [] {});
    EXPECT_TRUE(e2e_process::WaitFor([&] {
        return watcher.Watch(kVictimKey, "EwVictim.exe", survivor, reports.For(kVictimKey));
    }));
    EndByPid(survivor, 3, true);
    const std::optional<Report> told = reports.WaitFor(kVictimKey);
    ASSERT_TRUE(told.has_value()) << "the survivor's end was never told";
    EXPECT_EQ(told->pid, survivor);
    EXPECT_EQ(told->exit_code, 3u);
}

}  // namespace
}  // namespace e2e_process
