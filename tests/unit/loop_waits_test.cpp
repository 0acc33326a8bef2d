// The real wait on the shared state (no fake): requests from another thread end it, requests
// made before it are not lost, and a quit-only wait leaves a restart request for later. Run
// under ThreadSanitizer as well. A broken wake-up shows as a test that never ends.

#include "supervision/soft_sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "supervision/loop_settings.h"

namespace supervision {
namespace {

using namespace std::chrono_literals;

// The real wait, with the rest of the platform faked.
class RealWaitPlatform final : public Platform {
  public:
    void ShowNotice(std::string_view) override {}
    process::Listing GetRunningProcessNames(std::optional<std::string_view>) override {
        return process::ProcessSnapshot{};
    }
    process::StartResult StartProgram(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void SilentKillProcess(std::string_view) override {}
    bool IsDirectory(std::string_view) override { return false; }
    bool Exists(std::string_view) override { return false; }
    void Sleep(int) override {}
};

TEST(RequestWait, ARequestFromTheTrayThreadEndsAWaitWithoutEnd) {
    struct Case {
        const char* request;
        bool pass;
        bool expected;
    };
    for (const Case c : {Case{"pass", true, true}, Case{"quit", false, false}}) {
        SCOPED_TRACE(c.request);
        SupervisorState state;
        RealWaitPlatform platform;
        std::thread tray([&] {
            std::this_thread::sleep_for(20ms);
            c.pass ? state.RequestPass() : state.RequestExit();
        });
        EXPECT_EQ(WaitForPassRequest(state, platform), c.expected);
        tray.join();
        EXPECT_FALSE(state.FORCE.load()) << "the request was not taken";
    }
}

TEST(RequestWait, ARequestMadeBeforeTheWaitEndsItAtOnce) {
    SupervisorState state;
    RealWaitPlatform platform;
    state.RequestPass();
    // A year-long wait: only the request can end it.
    EXPECT_TRUE(SoftSleep(kLongestInterval, state, platform));
    EXPECT_FALSE(state.FORCE.load());

    state.RequestExit();
    EXPECT_FALSE(SoftSleep(kLongestInterval, state, platform));
    EXPECT_FALSE(WaitForPassRequest(state, platform));
    EXPECT_FALSE(PauseOneSecond(state, platform));
}

TEST(RequestWait, AQuitEndsALongWaitBetweenPassesFromAnotherThread) {
    SupervisorState state;
    RealWaitPlatform platform;
    std::thread tray([&] {
        std::this_thread::sleep_for(20ms);
        state.RequestExit();
    });
    EXPECT_FALSE(SoftSleep(kLongestInterval, state, platform));
    tray.join();
}

TEST(RequestWait, APauseInsideAPassLeavesARestartRequestForTheWaitBetweenPasses) {
    SupervisorState state;
    RealWaitPlatform platform;
    state.RequestPass();
    EXPECT_TRUE(PauseOneSecond(state, platform));
    EXPECT_TRUE(state.FORCE.load());
    EXPECT_TRUE(SoftSleep(kLongestInterval, state, platform));
    EXPECT_FALSE(state.FORCE.load());
}

TEST(RequestWait, ManyRequestsAcrossThreadsAreEachTakenOnce) {
    SupervisorState state;
    RealWaitPlatform platform;
    constexpr int kRequests = 200;
    int taken = 0;
    std::thread tray([&] {
        for (int i = 0; i < kRequests; ++i) {
            state.RequestPass();
            while (state.FORCE.load()) {
                std::this_thread::yield();
            }
        }
        state.RequestExit();
    });
    while (WaitForPassRequest(state, platform)) {
        ++taken;
    }
    tray.join();
    EXPECT_EQ(taken, kRequests);
}

}  // namespace
}  // namespace supervision
