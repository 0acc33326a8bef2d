// The stand-ins' journal under Wine: copies that append at the very same moment each leave their
// whole line (Wine can lose one of several simultaneous appends to a file), and each line names
// when its process was created, so that readers can put starts in the order they happened.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int kWriters = 4;

// One journal line, as far as these tests look at it.
struct Line {
    std::size_t fields = 0;
    DWORD pid = 0;
    ULONGLONG created = 0;
};

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

ULONGLONG Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

class JournalAppends : public ::testing::Test {
  protected:
    void SetUp() override {
        racer_ = e2e::CopyProgram(e2e::KitFile(L"journal_racer.exe"), home_.path(),
                                  L"journal_racer.exe");
    }

    // Starts kWriters copies one after another, lets them append at one signal and waits for
    // them to end. Their process ids in start order; fewer when something failed.
    std::vector<DWORD> Round(int round) {
        DeleteFileW(journal_.c_str());
        const std::wstring tag =
            std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(round);
        const std::wstring ready_name = L"journal-test-ready-" + tag;
        const std::wstring go_name = L"journal-test-go-" + tag;
        const HANDLE ready = CreateSemaphoreW(nullptr, 0, kWriters, ready_name.c_str());
        const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, go_name.c_str());
        std::vector<DWORD> pids;
        if (ready == nullptr || go == nullptr) {
            ADD_FAILURE() << "semaphore or event not made: " << GetLastError();
            return pids;
        }
        std::vector<e2e::Child> writers;
        writers.reserve(kWriters);
        for (int i = 0; i < kWriters; ++i) {
            writers.push_back(e2e::Child::Start(racer_, ready_name + L" " + go_name));
            EXPECT_TRUE(writers.back().started()) << writers.back().start_error();
        }
        for (int i = 0; i < kWriters; ++i) {
            if (WaitForSingleObject(ready, 30000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "round " << round << ": only " << i << " writers got ready\n"
                              << e2e::PrefixState();
                break;
            }
        }
        SetEvent(go);
        for (const e2e::Child& writer : writers) {
            if (writer.started() && writer.WaitForExit() == std::optional<DWORD>(0)) {
                pids.push_back(writer.pid());
            }
        }
        EXPECT_EQ(pids.size(), static_cast<std::size_t>(kWriters)) << "a writer failed";
        CloseHandle(ready);
        CloseHandle(go);
        return pids;
    }

    std::vector<Line> Lines() const {
        std::vector<Line> lines;
        const std::vector<std::string> rows = Split(e2e::ReadBytes(journal_).value_or(""), "\r\n");
        for (const std::string& row : rows) {
            if (row.empty()) {
                continue;
            }
            const std::vector<std::string> fields = Split(row, "\t");
            Line line;
            line.fields = fields.size();
            if (fields.size() >= 2) {
                line.pid = static_cast<DWORD>(std::strtoul(fields[1].c_str(), nullptr, 10));
            }
            if (fields.size() >= 6) {
                line.created = std::strtoull(fields[5].c_str(), nullptr, 10);
            }
            lines.push_back(line);
        }
        return lines;
    }

    e2e::TempHome home_{L"journal"};
    std::wstring racer_;
    std::wstring journal_ = home_.File(L"standin.journal");
};

// Each round's writers append at one signal; every one of them must have exactly one whole line.
TEST_F(JournalAppends, NoLineIsLostWhenCopiesAppendAtOnce) {
    constexpr int kRounds = 25;
    int rounds_with_loss = 0;
    int lines_lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<DWORD> pids = Round(round);
        ASSERT_EQ(pids.size(), static_cast<std::size_t>(kWriters));
        const std::vector<Line> lines = Lines();
        std::map<DWORD, int> seen;
        for (const Line& line : lines) {
            EXPECT_EQ(line.fields, 6u) << "round " << round << ": a torn line";
            ++seen[line.pid];
        }
        int lost = 0;
        for (DWORD pid : pids) {
            if (seen[pid] != 1) {
                ++lost;
            }
        }
        if (lost > 0) {
            ++rounds_with_loss;
            lines_lost += lost;
        }
    }
    EXPECT_EQ(lines_lost, 0) << lines_lost << " lines lost in " << rounds_with_loss << " of "
                             << kRounds << " rounds of " << kWriters << " writers";
}

// The creation time on each line is the process's own: within the round, and in start order
// even though the lines were written in whatever order the writers got to it.
TEST_F(JournalAppends, EachLineCarriesItsProcessCreationTime) {
    for (int round = 0; round < 3; ++round) {
        const ULONGLONG before = Now();
        const std::vector<DWORD> pids = Round(round);
        const ULONGLONG after = Now();
        ASSERT_EQ(pids.size(), static_cast<std::size_t>(kWriters));

        std::vector<Line> lines = Lines();
        ASSERT_EQ(lines.size(), pids.size());
        for (const Line& line : lines) {
            EXPECT_GE(line.created, before) << "process " << line.pid;
            EXPECT_LE(line.created, after) << "process " << line.pid;
        }
        std::stable_sort(lines.begin(), lines.end(),
                         [](const Line& a, const Line& b) { return a.created < b.created; });
        std::vector<DWORD> by_creation;
        for (const Line& line : lines) {
            by_creation.push_back(line.pid);
        }
        EXPECT_EQ(by_creation, pids) << "round " << round;
    }
}

}  // namespace
