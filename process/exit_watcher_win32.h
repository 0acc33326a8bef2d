#pragma once
// Watches processes for their end. One thread of its own sleeps in a single wait on all their
// handles, so an exit is seen the moment it happens and costs nothing until then.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace process {

class ExitWatcher {
  public:
    // How long the process had run when it ended, from its creation, and its exit code.
    using OnExit = std::function<void(std::uint32_t pid, std::chrono::milliseconds lived,
                                      std::uint32_t exit_code)>;

    // `end_settle`: how long after EndName a process it was to end may still be dying.
    explicit ExitWatcher(std::chrono::milliseconds end_settle = std::chrono::seconds(5));
    ~ExitWatcher();
    ExitWatcher(const ExitWatcher&) = delete;
    ExitWatcher& operator=(const ExitWatcher&) = delete;

    // Watches process `pid`, which a listing has just shown under image name `name`, as the
    // process of `key`; `on_exit` runs once, on the watcher's thread, when it ends. A watch of
    // another process under the same key is dropped; the same process is left as it is. False
    // when the process cannot be watched: it has gone, its id now names a program of another
    // name, or it runs with rights that ours cannot reach.
    bool Watch(std::size_t key, std::string_view name, std::uint32_t pid, OnExit on_exit);

    // Ends every process of image name `name` (compared as Windows compares file names) by
    // running `kill`, which returns once their end is ordered; none of these ends is reported.
    // Their watches are dropped before the kill, and no process of that name is watched again
    // while the kill runs, nor one made before it for `end_settle` after it: a listing taken just
    // before the kill still names the process, and a watch taken from it would report the end
    // that the program ordered as the tool's own. A process the kill could not end is watched
    // again after that. For the ends that the program itself orders.
    void EndName(std::string_view name, const std::function<void()>& kill);

    // Ends the process that `key`'s watch holds, when it is still process `pid`: that very
    // process (its creation time checked), by force. Its watch is dropped first, so its end is
    // never reported. False when it could not be ended.
    bool EndWatched(std::size_t key, std::uint32_t pid);

    // The watches held now, for the tests.
    std::size_t Count() const;

  private:
    struct Entry {
        void* handle;
        std::uint32_t pid;
        std::wstring name;
        OnExit on_exit;
    };

    // What EndName has under way or has just done for one image name.
    struct Ending {
        std::wstring name;
        int under_way = 0;                // kills running now
        std::int64_t ordered_by = 0;      // FILETIME ticks when the last one returned
        std::uint64_t settled_after = 0;  // GetTickCount64 value from which that one is over
    };

    void Run();
    // With the lock held: the record of `name`, made when there is none.
    Ending& EndingOf(const std::wstring& name);
    // With the lock held: whether `process`, of image name `name`, is one that EndName ends.
    bool BeingEnded(void* process, const std::wstring& name) const;
    // With the lock held: hands the handle to the thread to close once it no longer waits on it.
    void Retire(std::map<std::size_t, Entry>::iterator entry);

    mutable std::mutex mutex_;
    std::map<std::size_t, Entry> entries_;
    std::vector<void*> retired_;
    std::vector<Ending> endings_;
    std::chrono::milliseconds end_settle_;
    void* changed_ = nullptr;  // an event: the set of handles changed, or the end
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace process
