#pragma once
// Room that a parse needs and gives back empty, kept from one parse to the next on each thread.
//
// Deliberately not a thread_local object: with MinGW-w64 the destructor of a thread_local object
// runs when its thread ends, after the thread's copy may already have been freed, so a thread
// that had read settings crashed as it ended (the tray's thread, on Quit after a reload). Only a
// plain pointer is thread_local here; each thread's room is made on its first use and listed
// for good, so it stays reachable and is never destroyed under a thread that still uses it.
// A program has only a few threads that read settings, each making one.

#include <memory>
#include <mutex>
#include <vector>

namespace configini {

template <typename T>
T& ThreadScratch() {
    thread_local T* scratch = nullptr;
    if (scratch == nullptr) {
        static std::mutex mutex;
        // Never destroyed: a thread may still parse while the program ends.
        static auto* const all = new std::vector<std::unique_ptr<T>>();
        auto made = std::make_unique<T>();
        scratch = made.get();
        const std::lock_guard lock(mutex);
        all->push_back(std::move(made));
    }
    return *scratch;
}

}  // namespace configini
