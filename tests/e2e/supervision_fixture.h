#pragma once
// What the end-to-end tests of the supervision loop share: a home folder with tarrowind.exe and
// its config.ini, four copies of the stand-in tool under the tools' image names in folders of
// their own (one with blanks, one with non-ASCII letters), their common journal read back, and
// every stand-in that a test leaves running ended by process id.

#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"

namespace e2e_supervision {

using namespace std::chrono_literals;
using e2e::CreationTime;
using e2e::Narrow;
using e2e::ProcessIdsOf;
using e2e::WaitFor;
using e2e::Widen;

struct Tool {
    const wchar_t* folder;  // below the home folder
    const char* image;
    const char* key;  // in section [path]
};

inline constexpr std::array<Tool, 4> kTools{{
    {L"tools\\GW Launcher", "GWLauncher.exe", "gwlauncher"},
    {L"tools\\GWToolbox", "GWToolbox.exe", "gwtoolbox"},
    {L"tools\\T\u00f6xm\u00f6d", "OpenTexMod.exe", "opentexmod"},
    {L"tools\\uMod", "uMod.exe", "umod"},
}};

struct JournalLine {
    std::string image;
    DWORD pid = 0;
    std::string folder;
};

inline std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L'\\'));
}

// Ends one process by id the way a user's script would: the system's taskkill with /PID.
inline bool TaskkillById(DWORD pid) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring exe = std::wstring(system, length) + L"\\taskkill.exe";
    e2e::Child killer = e2e::Child::Start(exe, L"/F /PID " + std::to_wstring(pid));
    return killer.started() && killer.WaitForExit().has_value();
}

class Supervision : public ::testing::Test {
  protected:
    void SetUp() override {
        exe_ = e2e::CopyProgram(e2e::ProgramUnderTest(), home_.path());
        journal_ = home_.File(L"journal.log");
        CreateDirectoryW(home_.File(L"tools").c_str(), nullptr);
        for (const Tool& tool : kTools) {
            const std::wstring folder = home_.File(tool.folder);
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << Narrow(folder);
            ASSERT_TRUE(CopyFileW((ModuleFolder() + L"\\standin.exe").c_str(),
                                  (folder + L"\\" + Widen(tool.image)).c_str(), FALSE));
            e2e::WriteBytes(folder + L"\\standin-journal.txt", Narrow(journal_) + "\r\n");
        }
    }

    void TearDown() override {
        program_.reset();
        for (const Tool& tool : kTools) {
            for (DWORD pid : ProcessIdsOf(tool.image)) {
                e2e::EndProcess(e2e::IdentityOf(pid));
            }
        }
    }

    // config.ini's bytes, code page 1252: the tools' paths are given as raw texts.
    std::string PathLine(const Tool& tool) const {
        return std::string(tool.key) + " = r'" + e2e::Encoded(home_.File(tool.folder), 1252) +
               "\\" + tool.image + "'\r\n";
    }

    std::string AllPaths() const {
        std::string lines = "[path]\r\n";
        for (const Tool& tool : kTools) {
            lines += PathLine(tool);
        }
        return lines;
    }

    void WriteConfig(const std::string& text) { e2e::WriteBytes(home_.File(L"config.ini"), text); }

    void StartProgram() {
        program_ = std::make_unique<e2e::Child>(e2e::Child::Start(exe_));
        ASSERT_TRUE(program_->started()) << "CreateProcessW failed: " << program_->start_error();
    }

    // Starts a stand-in the way a user would, before the program runs.
    void StartToolByHand(const Tool& tool) {
        e2e::Child child = e2e::Child::Start(home_.File(tool.folder) + L"\\" + Widen(tool.image));
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(WaitFor([&] { return !ProcessIdsOf(tool.image).empty(); }));
        hand_started_.push_back(std::move(child));
    }

    std::vector<JournalLine> Journal() const {
        std::vector<JournalLine> lines;
        std::istringstream in(e2e::ReadBytes(journal_).value_or(""));
        std::string row;
        while (std::getline(in, row)) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos;
                 start = tab + 1) {
                fields.push_back(row.substr(start, tab - start));
            }
            fields.push_back(row.substr(start));
            if (fields.size() == 6) {
                lines.push_back({fields[0], static_cast<DWORD>(std::stoul(fields[1])), fields[2]});
            }
        }
        return lines;
    }

    std::vector<std::string> JournalImages() const {
        std::vector<std::string> images;
        for (const JournalLine& line : Journal()) {
            images.push_back(line.image);
        }
        return images;
    }

    // The id of the latest start of `image`, or 0.
    DWORD JournalPid(const std::string& image) const {
        DWORD pid = 0;
        for (const JournalLine& line : Journal()) {
            if (line.image == image) {
                pid = line.pid;
            }
        }
        return pid;
    }

    // The images of the journal in the order their processes were created. A stand-in writes
    // its line once it runs, which may be after the loop has already listed it and started the
    // next tool, so the journal's own order is not the start order.
    std::vector<std::string> ImagesInCreationOrder() const {
        std::vector<std::pair<ULONGLONG, std::string>> created;
        for (const JournalLine& line : Journal()) {
            created.emplace_back(CreationTime(line.pid), line.image);
        }
        std::stable_sort(created.begin(), created.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> images;
        for (const auto& entry : created) {
            images.push_back(entry.second);
        }
        return images;
    }

    bool WaitForJournalLines(std::size_t count) {
        if (WaitFor([&] { return Journal().size() >= count; })) {
            return true;
        }
        ADD_FAILURE() << Journal().size() << " of " << count << " starts in the journal\n"
                      << e2e::PrefixState();
        return false;
    }

    // Reads the program's next notice and presses OK.
    std::string NextNotice() {
        const std::optional<HWND> box = e2e::WaitForNoticeBox(*program_);
        if (!box) {
            ADD_FAILURE() << "no notice box appeared";
            return {};
        }
        std::string text = e2e::NoticeText(*box);
        e2e::PressOk(*box);
        // The box goes away before the next one is looked for.
        WaitFor([&] { return !IsWindow(*box); }, 5s);
        return text;
    }

    e2e::TempHome home_{L"supervision"};
    std::wstring exe_;
    std::wstring journal_;
    std::unique_ptr<e2e::Child> program_;
    std::vector<e2e::Child> hand_started_;
};

}  // namespace e2e_supervision
