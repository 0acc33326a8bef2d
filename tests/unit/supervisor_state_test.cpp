/*
 * Exercises the state that the loop thread and the tray thread share: an image name per slot, the
 * latest process listing and three atomic flags. The first tests pin down the single-threaded
 * rules: everything starts empty, a value is replaced whole, and a request is used up by the take
 * that sees it. The last two run a "loop" and a "tray" thread against one state and check that no
 * reader sees a mixed value and no request is lost. Each test declares its Wake before the state
 * built from it, so the Wake is destroyed last.
 */
#include "supervision/supervisor_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace supervision {
namespace {

// Indexed side by side with the names in the slot test, so the order here must match that array
// and the length must reach kSlotCount.
constexpr Slot kSlots[] = {Slot::GW_LAUNCHER_EXE, Slot::GW_TOOLBOX_EXE, Slot::OPENTEXMOD_EXE,
                           Slot::UMOD_EXE};

TEST(SupervisorState, StartsWithEmptySlotsNoListingAndFlagsDown) {
    Wake wake;
    SupervisorState state(wake);
    for (Slot slot : kSlots) {
        SCOPED_TRACE(static_cast<int>(slot));
        EXPECT_EQ(state.ImageName(slot), std::nullopt);
    }
    EXPECT_EQ(state.ProcessNameList(), std::nullopt);
    EXPECT_FALSE(state.INITIALIZED.load());
    EXPECT_FALSE(state.FORCE.load());
    EXPECT_FALSE(state.EXITED.load());
}

TEST(SupervisorState, EachSlotHoldsItsOwnNameAndCanBeEmptiedAgain) {
    Wake wake;
    SupervisorState state(wake);
    const char* names[] = {"Launcher.exe", "GWToolbox.exe", "Texmod.exe", "uMod.exe"};
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        state.SetImageName(kSlots[i], names[i]);
    }
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(state.ImageName(kSlots[i]), names[i]);
    }
    // Emptying one slot must leave its neighbour alone, hence the check of UMOD_EXE right after.
    state.SetImageName(Slot::OPENTEXMOD_EXE, std::nullopt);
    EXPECT_EQ(state.ImageName(Slot::OPENTEXMOD_EXE), std::nullopt);
    EXPECT_EQ(state.ImageName(Slot::UMOD_EXE), "uMod.exe");
    // The empty text is a name of its own (a path that ends with its separator), not "nothing".
    state.SetImageName(Slot::UMOD_EXE, "");
    EXPECT_EQ(state.ImageName(Slot::UMOD_EXE), std::optional<std::string>(""));
}

TEST(SupervisorState, ListingIsReplacedWholeAndHandedOutAsACopy) {
    Wake wake;
    SupervisorState state(wake);
    state.SetProcessNameList(process::ProcessSnapshot{{"a.exe", 1}, {"b.exe", 2}});
    std::optional<process::Listing> copy = state.ProcessNameList();
    ASSERT_TRUE(copy.has_value());
    // Changing the returned value must not reach the stored listing, which the next comparison
    // expects with both entries.
    std::get<process::ProcessSnapshot>(*copy).erase("a.exe");
    EXPECT_EQ(state.ProcessNameList(),
              process::Listing(process::ProcessSnapshot{{"a.exe", 1}, {"b.exe", 2}}));

    state.SetProcessNameList(process::ListingFailure{"no listing"});
    EXPECT_EQ(state.ProcessNameList(), process::Listing(process::ListingFailure{"no listing"}));
}

TEST(SupervisorState, ForceIsTakenOnceAndCleared) {
    Wake wake;
    SupervisorState state(wake);
    EXPECT_FALSE(state.TakeForce());
    // Two requests before a take count as one: the state keeps a flag, not a number, so the second
    // take below finds nothing.
    state.RequestPass();
    state.RequestPass();
    EXPECT_TRUE(state.TakeForce());
    EXPECT_FALSE(state.FORCE.load());
    EXPECT_FALSE(state.TakeForce());
}

// Run under ThreadSanitizer as well: the two threads of the program meet only here.
TEST(SupervisorState, ConcurrentWritersAndReadersSeeOnlyWholeValues) {
    Wake wake;
    SupervisorState state(wake);
    constexpr int kRounds = 2000;
    // The two texts differ in both letter and length, so a half-written name equals neither of
    // them.
    const std::string long_a(200, 'a');
    const std::string long_b(300, 'b');
    std::atomic<bool> torn{false};

    std::thread loop([&] {
        for (int i = 0; i < kRounds; ++i) {
            process::ProcessSnapshot snapshot;
            // Each snapshot holds one to five entries (i = 0 gives one, i = 4 gives five), and
            // each carries the round number as its id. None is empty, which the reader relies on
            // when it dereferences begin().
            for (int n = 0; n <= i % 5; ++n) {
                snapshot.emplace("p" + std::to_string(n) + ".exe", static_cast<std::uint32_t>(i));
            }
            state.SetProcessNameList(std::move(snapshot));
            state.SetImageName(Slot::GW_LAUNCHER_EXE, (i % 2 == 0) ? long_a : long_b);
        }
    });
    std::thread tray([&] {
        for (int i = 0; i < kRounds; ++i) {
            std::optional<std::string> name = state.ImageName(Slot::GW_LAUNCHER_EXE);
            // Before the loop's first write there is no name yet; that is a valid state and not a
            // torn one.
            if (name && *name != long_a && *name != long_b) {
                torn = true;
            }
            std::optional<process::Listing> listing = state.ProcessNameList();
            if (listing) {
                const auto& snapshot = std::get<process::ProcessSnapshot>(*listing);
                // Every id in one snapshot was written in the same round.
                std::uint32_t first = snapshot.begin()->second;
                for (const auto& [image, pid] : snapshot) {
                    if (pid != first) {
                        torn = true;
                    }
                }
            }
            // Writes to a different slot than the loop does, so both threads write as well as
            // read.
            state.SetImageName(Slot::UMOD_EXE, (i % 2 == 0) ? long_b : long_a);
        }
    });
    loop.join();
    tray.join();
    EXPECT_FALSE(torn.load());
}

TEST(SupervisorState, EveryRequestedPassIsTakenExactlyOnceAcrossThreads) {
    Wake wake;
    SupervisorState state(wake);
    constexpr int kRequests = 500;
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};

    std::thread loop([&] {
        while (!done.load()) {
            if (state.TakeForce()) {
                ++taken;
            }
        }
    });
    std::thread tray([&] {
        // Since waiting requests merge into one flag, the count can reach 500 only if each request
        // is taken before the next is made.
        for (int i = 0; i < kRequests; ++i) {
            state.RequestPass();
            // The next request only once the loop has taken this one.
            while (state.FORCE.load()) {
                std::this_thread::yield();
            }
        }
        // Set only after the last request was seen taken, so the loop cannot stop with one still
        // pending.
        done = true;
    });
    tray.join();
    // The flag drops before the counter goes up, so the count is final only once this thread has
    // ended.
    loop.join();
    EXPECT_EQ(taken.load(), kRequests);
    EXPECT_FALSE(state.TakeForce());
}

}  // namespace
}  // namespace supervision
