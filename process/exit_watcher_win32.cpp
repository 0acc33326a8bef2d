#include "process/exit_watcher_win32.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "shell/wide_text_win32.h"

namespace process {
namespace {

bool SameFileName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The file-name part of the process's image: ids come back soon after a process ends, so the
// id of a listing is only trusted when it still names a program of that name.
bool ImageNameIs(HANDLE process, const std::wstring& name) {
    wchar_t path[MAX_PATH * 2];
    DWORD length = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(process, 0, path, &length)) {
        return false;
    }
    std::wstring full(path, length);
    const std::size_t slash = full.find_last_of(L"\\/");
    return SameFileName(slash == std::wstring::npos ? full : full.substr(slash + 1), name);
}

std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

std::chrono::milliseconds Lifetime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return std::chrono::milliseconds(0);
    }
    // FILETIME counts 100-nanosecond steps.
    const std::int64_t ticks = Ticks(exited) - Ticks(created);
    return std::chrono::milliseconds(ticks > 0 ? ticks / 10'000 : 0);
}

// The code the process ended with; the handle that saw it end can always read it.
std::uint32_t ExitCode(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) {
        return 0;
    }
    return code;
}

// How long EndWatched waits for a process it ended to be gone.
constexpr DWORD kEndSettleMilliseconds = 5000;

}  // namespace

ExitWatcher::ExitWatcher(std::chrono::milliseconds end_settle)
    : end_settle_(end_settle), changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

ExitWatcher::~ExitWatcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        SetEvent(changed_);
        thread_.join();
    }
    for (auto& [key, entry] : entries_) {
        CloseHandle(entry.handle);
    }
    for (void* handle : retired_) {
        CloseHandle(handle);
    }
    if (changed_ != nullptr) {
        CloseHandle(changed_);
    }
}

bool ExitWatcher::Watch(std::size_t key, std::string_view name, std::uint32_t pid,
                        OnExit on_exit) {
    if (changed_ == nullptr) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        const auto current = entries_.find(key);
        if (current != entries_.end() && current->second.pid == pid) {
            return true;
        }
    }
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return false;
    }
    std::wstring wide_name = shell::ToWide(name);
    if (!ImageNameIs(process, wide_name)) {
        CloseHandle(process);
        return false;
    }
    std::lock_guard lock(mutex_);
    // A process that has ended already is not watched: a listing taken just before its end
    // still names it, and watching it would report that end a second time. Looked at under
    // the lock, which EndWatched holds until the process it ends is gone.
    if (stopping_ || WaitForSingleObject(process, 0) != WAIT_TIMEOUT ||
        BeingEnded(process, wide_name)) {
        CloseHandle(process);
        return false;
    }
    if (const auto current = entries_.find(key); current != entries_.end()) {
        Retire(current);
    }
    entries_.emplace(key, Entry{process, pid, std::move(wide_name), std::move(on_exit)});
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (...) {
            // Without the thread nothing is seen at once; the loop's passes still find it.
            Retire(entries_.find(key));
            return false;
        }
    }
    SetEvent(changed_);
    return true;
}

void ExitWatcher::EndName(std::string_view name, const std::function<void()>& kill) {
    const std::wstring wide_name = shell::ToWide(name);
    {
        std::lock_guard lock(mutex_);
        ++EndingOf(wide_name).under_way;
        for (auto entry = entries_.begin(); entry != entries_.end();) {
            if (SameFileName(entry->second.name, wide_name)) {
                auto next = std::next(entry);
                Retire(entry);
                entry = next;
            } else {
                ++entry;
            }
        }
        SetEvent(changed_);
    }
    // Not under the lock: the kill takes a while, and the other tools' ends are reported
    // meanwhile. Its time is taken however the kill leaves.
    struct Done {
        ExitWatcher& watcher;
        const std::wstring& name;
        ~Done() {
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            std::lock_guard lock(watcher.mutex_);
            Ending& ending = watcher.EndingOf(name);
            --ending.under_way;
            ending.ordered_by = Ticks(now);
            ending.settled_after =
                GetTickCount64() + static_cast<std::uint64_t>(watcher.end_settle_.count());
        }
    };
    const Done done{*this, wide_name};
    kill();
}

ExitWatcher::Ending& ExitWatcher::EndingOf(const std::wstring& name) {
    const auto found = std::find_if(endings_.begin(), endings_.end(),
                                    [&](const Ending& e) { return SameFileName(e.name, name); });
    return found != endings_.end() ? *found : endings_.emplace_back(Ending{name});
}

bool ExitWatcher::BeingEnded(void* process, const std::wstring& name) const {
    const auto ending = std::find_if(endings_.begin(), endings_.end(),
                                     [&](const Ending& e) { return SameFileName(e.name, name); });
    if (ending == endings_.end()) {
        return false;
    }
    if (ending->under_way > 0) {
        return true;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    return GetTickCount64() < ending->settled_after &&
           GetProcessTimes(process, &created, &exited, &kernel, &user) &&
           Ticks(created) < ending->ordered_by;
}

bool ExitWatcher::EndWatched(std::size_t key, std::uint32_t pid) {
    // Held until the process is gone: a Watch of it meanwhile (from a listing taken before the
    // end) must find it ended, or its end would be reported as the tool's own.
    std::lock_guard lock(mutex_);
    FILETIME created{}, exited{}, kernel{}, user{};
    const auto entry = entries_.find(key);
    if (entry == entries_.end() || entry->second.pid != pid ||
        !GetProcessTimes(entry->second.handle, &created, &exited, &kernel, &user)) {
        return false;
    }
    Retire(entry);
    SetEvent(changed_);
    // Our watch may not carry the right to end it: a handle that does, for the same process.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                                 FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return false;
    }
    FILETIME again{};
    bool ended = false;
    if (GetProcessTimes(process, &again, &exited, &kernel, &user) &&
        Ticks(again) == Ticks(created)) {
        // The code taskkill /F leaves, as for the program's other ends. The end is under way
        // when the call returns; a moment later the process is gone.
        ended = TerminateProcess(process, 1) != FALSE;
        if (ended) {
            WaitForSingleObject(process, kEndSettleMilliseconds);
        }
    }
    CloseHandle(process);
    return ended;
}

std::size_t ExitWatcher::Count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ExitWatcher::Retire(std::map<std::size_t, Entry>::iterator entry) {
    // The thread may be waiting on this handle right now: closing it under the wait is not
    // allowed, so the thread closes it once it is awake.
    retired_.push_back(entry->second.handle);
    entries_.erase(entry);
}

void ExitWatcher::Run() {
    std::vector<HANDLE> handles;
    std::vector<std::size_t> keys;
    for (;;) {
        handles.assign(1, changed_);
        keys.clear();
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            for (HANDLE handle : retired_) {
                CloseHandle(handle);
            }
            retired_.clear();
            for (const auto& [key, entry] : entries_) {
                if (handles.size() == MAXIMUM_WAIT_OBJECTS) {
                    break;
                }
                handles.push_back(entry.handle);
                keys.push_back(key);
            }
        }
        const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                    handles.data(), FALSE, INFINITE);
        if (result == WAIT_FAILED) {
            return;
        }
        const DWORD index = result - WAIT_OBJECT_0;
        if (index == 0 || index >= handles.size()) {
            continue;
        }
        std::lock_guard lock(mutex_);
        const auto entry = entries_.find(keys[index - 1]);
        // Dropped or replaced while we waited: not ours to report any more.
        if (entry == entries_.end() || entry->second.handle != handles[index]) {
            continue;
        }
        // Reported under the lock, so that EndName never starts its kill while a report of a
        // process it dropped is still on its way.
        entry->second.on_exit(entry->second.pid, Lifetime(entry->second.handle),
                              ExitCode(entry->second.handle));
        Retire(entry);
    }
}

}  // namespace process
