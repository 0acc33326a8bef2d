#include "process/client_watch_win32.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "process/game_clients_win32.h"
#include "process/owned_handle_win32.h"
#include "process/process_identity_win32.h"
#include "shell/wide_text_win32.h"

namespace process {
namespace {

// MsgWaitForMultipleObjectsEx takes MAXIMUM_WAIT_OBJECTS - 1 handles, one of them the wake
// event. Nobody runs sixty copies of the game; past that many, more clients are not held (the
// loop's passes still find them).
constexpr std::size_t kMostClients = 60;

// A client is ready once it shows a visible top-level window. Windows tells of each window
// shown (EVENT_OBJECT_SHOW), but Wine sends that event to no other process, so a client not
// ready yet is also looked at this often, and only while there is one.
constexpr ULONGLONG kReadinessCheckMs = 250;

// Processes that made a window and are no client, each with its handle held: while the handle
// is open its id names that process and no later one, so a window event from it needs no
// look into the process again. Events come in bursts from one program (a dialog's controls);
// a few are enough, and the oldest go first.
constexpr std::size_t kRememberedOthers = 16;

std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

// From its creation to its end (the time it ended, or now when that cannot be read).
std::chrono::milliseconds Lived(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return std::chrono::milliseconds(0);
    }
    if (Ticks(exited) == 0) {
        GetSystemTimeAsFileTime(&exited);
    }
    // FILETIME counts 100-nanosecond steps.
    const std::int64_t ticks = Ticks(exited) - Ticks(created);
    return std::chrono::milliseconds(ticks > 0 ? ticks / 10'000 : 0);
}

bool IsTopLevel(HWND window) {
    return GetAncestor(window, GA_PARENT) == GetDesktopWindow();
}

// What the watch's thread holds; only that thread touches it.
class Watching {
  public:
    explicit Watching(ClientReport& report)
        : report_(report), client_name_(shell::ToWide(kClientImageName)) {}

    // A window of process `pid` was made or shown.
    void WindowEvent(DWORD event, HWND window) {
        DWORD pid = 0;
        // A window already destroyed again has no owner to tell.
        if (GetWindowThreadProcessId(window, &pid) == 0 || pid == 0) {
            return;
        }
        if (Client* client = Find(pid)) {
            if (!client->ready && event == EVENT_OBJECT_SHOW && IsTopLevel(window) &&
                IsWindowVisible(window)) {
                MarkReady(*client);
            }
            return;
        }
        if (std::any_of(others_.begin(), others_.end(),
                        [pid](const Other& other) { return other.pid == pid; })) {
            return;
        }
        OwnedHandle process(
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process.valid()) {
            return;
        }
        if (!ImageFileNameIs(process.get(), client_name_)) {
            Remember(pid, std::move(process));
            return;
        }
        Hold(std::move(process), pid, /*announce=*/true);
    }

    // A client a listing found.
    void Adopt(const ProcessIdentity& client) {
        if (Find(client.pid) != nullptr) {
            return;
        }
        OwnedHandle process = OpenIdentified(client, SYNCHRONIZE);
        if (!process.valid() || !ImageFileNameIs(process.get(), client_name_)) {
            return;
        }
        Hold(std::move(process), client.pid, /*announce=*/false);
    }

    // The clients' handles, in the order that Ended takes.
    void Handles(std::vector<HANDLE>& handles) const {
        for (const Client& client : clients_) {
            handles.push_back(client.process.get());
        }
    }

    // The handle of clients_[index] is signalled: that client has ended.
    void Ended(std::size_t index) {
        Client& client = clients_[index];
        DWORD code = 0;
        // The handle that saw the end can always read its code.
        GetExitCodeProcess(client.process.get(), &code);
        const ProcessIdentity identity = client.identity;
        const std::chrono::milliseconds lived = Lived(client.process.get());
        clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
        report_.ClientEnded(identity, lived, code);
    }

    // How long the wait may sleep: without end while every client held is ready.
    DWORD WaitLength() const {
        if (std::all_of(clients_.begin(), clients_.end(),
                        [](const Client& client) { return client.ready; })) {
            return INFINITE;
        }
        const ULONGLONG now = GetTickCount64();
        return now >= next_check_ ? 0 : static_cast<DWORD>(next_check_ - now);
    }

    // Looks for the windows of the clients not ready yet, once the time for it has come.
    void CheckReadiness() {
        std::vector<std::uint32_t> waiting;
        for (const Client& client : clients_) {
            if (!client.ready) {
                waiting.push_back(client.identity.pid);
            }
        }
        if (waiting.empty() || GetTickCount64() < next_check_) {
            return;
        }
        // One walk of the desktop's windows for all of them; the handles held keep the ids.
        for (const std::uint32_t pid : WithVisibleWindow(waiting)) {
            if (Client* client = Find(pid)) {
                MarkReady(*client);
            }
        }
        next_check_ = GetTickCount64() + kReadinessCheckMs;
    }

  private:
    struct Client {
        OwnedHandle process;  // SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
        ProcessIdentity identity;
        bool ready = false;
    };
    struct Other {
        DWORD pid;
        OwnedHandle process;
    };

    Client* Find(std::uint32_t pid) {
        const auto found = std::find_if(clients_.begin(), clients_.end(),
                                        [pid](const Client& c) { return c.identity.pid == pid; });
        return found != clients_.end() ? &*found : nullptr;
    }

    void Hold(OwnedHandle process, DWORD pid, bool announce) {
        // One that has ended already is not taken up: its id still opens while any handle to it
        // is open (ours of a moment ago, or a listing's), and holding it would tell an end that
        // was told before, or of a client never told of.
        if (clients_.size() >= kMostClients ||
            WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) {
            return;
        }
        const bool others_waiting =
            std::any_of(clients_.begin(), clients_.end(), [](const Client& c) { return !c.ready; });
        const ProcessIdentity identity{pid, CreationTime(process.get())};
        clients_.push_back({std::move(process), identity, false});
        if (announce) {
            report_.ClientStarted(identity);
        }
        // The reports never call back into the watch, so the client is still the last one.
        if (!WithVisibleWindow({pid}).empty()) {
            MarkReady(clients_.back());
        } else if (!others_waiting) {
            next_check_ = GetTickCount64() + kReadinessCheckMs;
        }
    }

    void MarkReady(Client& client) {
        client.ready = true;
        report_.ClientReady(client.identity);
    }

    void Remember(DWORD pid, OwnedHandle process) {
        // Those that have ended make no more windows; their handles go first.
        std::erase_if(others_, [](const Other& other) {
            return WaitForSingleObject(other.process.get(), 0) != WAIT_TIMEOUT;
        });
        if (others_.size() >= kRememberedOthers) {
            others_.pop_front();
        }
        others_.push_back({pid, std::move(process)});
    }

    ClientReport& report_;
    const std::wstring client_name_;
    std::vector<Client> clients_;
    std::deque<Other> others_;
    ULONGLONG next_check_ = 0;
};

// The watch of this thread, for the hook's callback: out-of-context events are delivered to the
// thread that set the hook, while it takes its messages.
thread_local Watching* current_watch = nullptr;

void CALLBACK OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                            DWORD) {
    // The range asked for holds EVENT_OBJECT_DESTROY too; and only a window itself counts, not
    // a part of one (a scroll bar, a caret).
    if (event == EVENT_OBJECT_DESTROY || object != OBJID_WINDOW || child != CHILDID_SELF ||
        window == nullptr || current_watch == nullptr) {
        return;
    }
    // No exception may cross into the system's code that calls this.
    try {
        current_watch->WindowEvent(event, window);
    } catch (...) {
    }
}

}  // namespace

ClientWatch::ClientWatch() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

ClientWatch::~ClientWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        SetEvent(wake_);
        thread_.join();
    }
    if (wake_ != nullptr) {
        CloseHandle(wake_);
    }
}

bool ClientWatch::Start(ClientReport& report) {
    {
        std::lock_guard lock(mutex_);
        if (started_ || stopping_ || wake_ == nullptr) {
            return false;
        }
        started_ = true;
    }
    try {
        thread_ = std::thread([this, &report] { Run(report); });
    } catch (...) {
        std::lock_guard lock(mutex_);
        running_ = false;
        adopted_.clear();
        return false;
    }
    std::unique_lock lock(mutex_);
    hook_answered_.wait(lock, [this] { return hooked_.has_value(); });
    return *hooked_;
}

void ClientWatch::Adopt(const ProcessIdentity& client) {
    {
        std::lock_guard lock(mutex_);
        // Without a thread to take them up, adopted clients would only pile up.
        if (!running_ || stopping_) {
            return;
        }
        if (std::find(adopted_.begin(), adopted_.end(), client) != adopted_.end()) {
            return;
        }
        adopted_.push_back(client);
    }
    SetEvent(wake_);
}

void ClientWatch::Run(ClientReport& report) {
    HWINEVENTHOOK hook = nullptr;
    // No exception may leave the thread; whatever ends it ends the watch, and the loop's
    // passes still find the clients.
    try {
        Watching watching(report);
        current_watch = &watching;
        // Windows made and shown anywhere on the desktop, told on this thread; our own
        // windows are no client's.
        hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnWindowEvent, 0, 0,
                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
        {
            std::lock_guard lock(mutex_);
            hooked_ = hook != nullptr;
        }
        hook_answered_.notify_all();
        std::vector<HANDLE> handles;
        std::vector<ProcessIdentity> adopted;
        while (hook != nullptr) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    break;
                }
                adopted.swap(adopted_);
            }
            for (const ProcessIdentity& client : adopted) {
                watching.Adopt(client);
            }
            adopted.clear();
            watching.CheckReadiness();

            handles.assign(1, static_cast<HANDLE>(wake_));
            watching.Handles(handles);
            const DWORD count = static_cast<DWORD>(handles.size());
            const DWORD result = MsgWaitForMultipleObjectsEx(
                count, handles.data(), watching.WaitLength(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (result == WAIT_OBJECT_0 + count) {
                // The window events come in while the messages are taken.
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            } else if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
                watching.Ended(result - WAIT_OBJECT_0 - 1);
            } else if (result == WAIT_FAILED) {
                break;
            }
        }
        current_watch = nullptr;
    } catch (...) {
        current_watch = nullptr;
    }
    if (hook != nullptr) {
        UnhookWinEvent(hook);
    }
    std::lock_guard lock(mutex_);
    if (!hooked_) {
        hooked_ = false;
        hook_answered_.notify_all();
    }
    running_ = false;
    adopted_.clear();
}

}  // namespace process
