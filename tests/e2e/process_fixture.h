/*
 * Gives a test its own scratch folder, starts copies of built programs and observes them from
 * outside, through the process listing and a tab-separated journal. SetUp fixes the journal path
 * that Place writes beside a copied program, so it has to succeed first. Start launches the copy,
 * and WaitForStarts rereads the journal until enough rows name that image. Place and Plant also
 * record what TearDown must end and delete. Paths stay wide throughout, while image names and
 * journal text are narrow, with Wide and Utf8 converting between them.
 */
#pragma once
// What the end-to-end tests of the process services share: a temporary folder per test,
// copies of the stand-in tool (and of the trap program) placed in it under chosen image names,
// their journal read back, and every stand-in ended by process id when the test is done.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "libs/wtf8/wtf8.h"
#include "process/process_win32.h"

namespace e2e_process {

using namespace std::chrono_literals;

// Upper limit for WaitFor, which returns as soon as its condition holds, so the length costs time
// only when a wait fails.
inline constexpr auto kPatience = 30s;

// Copying unit by unit is enough because wchar_t is 16 bits on Windows; a surrogate pair passes
// through as two units.
inline std::wstring Wide(std::string_view text) {
    std::u16string wide = wtf8::ToUtf16(text);
    return std::wstring(wide.begin(), wide.end());
}

inline std::string Utf8(std::wstring_view text) {
    return wtf8::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

inline std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L'\\'));
}

inline std::wstring CurrentFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, path);
    return std::wstring(path, length);
}

// Replaces an existing file. It returns void because ASSERT_NE needs that; a failed assertion
// leaves this function but not its caller.
inline void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

inline std::string ReadFileBytes(const std::wstring& path) {
    // Sharing read, write and delete lets the file be read while another process still has it open
    // for writing. A file that cannot be opened reads as empty, so a journal not yet created
    // simply has no rows.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    char buffer[8192];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following these two entries would recurse into the same folder again and into its
            // parent.
            if (name == L"." || name == L"..") {
                continue;
            }
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        // An open search keeps a handle on the folder, so it is closed before the removal, which
        // also needs the folder to be empty.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

struct JournalLine {
    std::string image;
    DWORD pid = 0;
    std::string folder;
    std::string command_line;
};

inline bool Listed(const std::string& name) {
    process::Listing listing = process::GetRunningProcessNames(name);
    // A listing that holds something other than a snapshot gives null here, so a failed listing
    // counts as not listed.
    const auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
    return snapshot != nullptr && snapshot->contains(name);
}

template <typename Condition>
inline bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    // One last check, since the condition may have come true during the final sleep.
    return condition();
}

// Ends every process of `name` by id, one at a time: a listing names one id per image name.
inline void EndAllByPid(const std::string& name) {
    // The bound keeps teardown from hanging on a process that cannot be opened: 100 rounds of 50
    // ms pauses give up after about 5 seconds.
    for (int round = 0; round < 100; ++round) {
        process::Listing listing = process::GetRunningProcessNames(name);
        const auto* snapshot = std::get_if<process::ProcessSnapshot>(&listing);
        if (snapshot == nullptr || snapshot->empty()) {
            return;
        }
        HANDLE child =
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, snapshot->begin()->second);
        if (child != nullptr) {
            TerminateProcess(child, 1);
            // TerminateProcess returns before the process is gone; without this wait the next
            // round could list it again and its exe could still be locked. The wait needs the
            // SYNCHRONIZE right requested above.
            WaitForSingleObject(child, 5000);
            CloseHandle(child);
        } else {
            std::this_thread::sleep_for(50ms);
        }
    }
}

class ProcessServices : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0u);
        // GetTempPathW ends its result with a backslash, so none is added. The process id
        // separates concurrent runs and the counter separates tests within one: process 4120
        // starts with tarrowind-process-4120-1.
        root_ = std::wstring(temp, length) + L"tarrowind-process-" +
                std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter_);
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << Utf8(root_);
        journal_ = root_ + L"\\journal.log";
        tools_ = ModuleFolder();
        previous_folder_ = CurrentFolder();
    }

    void TearDown() override {
        // Processes go first, because Windows does not delete the exe of a running program.
        for (const std::string& name : names_) {
            EndAllByPid(name);
        }
        for (const std::wstring& path : planted_) {
            DeleteFileW(path.c_str());
        }
        // A process's current folder cannot be removed, so a test that moved below root_ has to
        // leave it before RemoveTree.
        SetCurrentDirectoryW(previous_folder_.c_str());
        RemoveTree(root_);
    }

    std::wstring Folder(const std::wstring& relative) {
        std::wstring folder = root_ + L"\\" + relative;
        // Creates one level, so a nested folder needs its parent made first. The result is
        // ignored, which lets a test ask for the same folder twice.
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    }

    // Copies one of the built programs ("standin.exe", "trap.exe") to folder\name and points
    // its journal at this test's journal.
    void Place(const wchar_t* program, const std::wstring& folder, const std::string& name) {
        std::wstring target = folder + L"\\" + Wide(name);
        ASSERT_TRUE(CopyFileW((tools_ + L"\\" + program).c_str(), target.c_str(), FALSE))
            << Utf8(target);
        WriteFileBytes(folder + L"\\standin-journal.txt", Utf8(journal_) + "\r\n");
        // The trap leaves by itself; only stand-ins are ended at the end.
        if (std::wstring_view(program) == L"standin.exe") {
            names_.push_back(name);
        }
    }

    // A file this test puts outside its own folder; removed at the end whatever happens.
    void Plant(const wchar_t* program, const std::wstring& folder, const std::string& name) {
        // Recorded before the copy, so that a Place that fails halfway is still cleaned up.
        planted_.push_back(folder + L"\\" + Wide(name));
        planted_.push_back(folder + L"\\standin-journal.txt");
        Place(program, folder, name);
    }

    std::vector<JournalLine> Journal() const {
        std::vector<JournalLine> lines;
        std::istringstream in(ReadFileBytes(journal_));
        std::string row;
        while (std::getline(in, row)) {
            // getline strips the line feed but leaves the carriage return of a CRLF ending.
            if (!row.empty() && row.back() == '\r') {
                row.pop_back();
            }
            std::vector<std::string> fields;
            std::size_t start = 0;
            // Splits at tabs and keeps empty fields: "a", tab, tab, "b" yields "a", "" and, from
            // the push after the loop, "b".
            for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos;
                 start = tab + 1) {
                fields.push_back(row.substr(start, tab - start));
            }
            fields.push_back(row.substr(start));
            // Six fields mean exactly five tabs. A row caught before its fifth tab is written is
            // skipped, and a later call picks it up because the whole file is read again.
            if (fields.size() == 6) {
                lines.push_back(
                    {fields[0], static_cast<DWORD>(std::stoul(fields[1])), fields[2], fields[3]});
            }
        }
        return lines;
    }

    std::vector<JournalLine> JournalOf(const std::string& image) const {
        std::vector<JournalLine> lines;
        for (const JournalLine& line : Journal()) {
            if (line.image == image) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The count covers the whole test, including programs that have already exited: to wait for a
    // second start of the same image, pass 2.
    bool WaitForStarts(const std::string& image, std::size_t count) {
        return WaitFor([&] { return JournalOf(image).size() >= count; });
    }

    void Start(const std::wstring& folder, const std::string& name) {
        const process::StartResult result = process::StartProgram(Utf8(folder), name, "");
        const auto* failure = std::get_if<process::StartFailure>(&result);
        // The message is evaluated only when the assertion fails, so a null failure is never
        // dereferenced.
        ASSERT_EQ(failure, nullptr) << failure->message;
    }

    std::wstring root_;
    std::wstring journal_;
    std::wstring tools_;
    std::wstring previous_folder_;
    std::vector<std::string> names_;
    std::vector<std::wstring> planted_;
    // Static because GoogleTest builds a new fixture object for each test; a plain member would
    // restart at 0 and repeat folder names.
    static inline int counter_ = 0;
};

}  // namespace e2e_process
