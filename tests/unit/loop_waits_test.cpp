// The real wait on the shared records (no fake): requests from another thread end it, requests
// made before it are not lost, and a quit-only wait leaves a restart request for later. Run
// under ThreadSanitizer as well. A broken wake-up shows as a test that never ends.

#include "supervision/loop_waits.h"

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
    process::StartResult StartProgram(std::string_view, std::string_view,
                                      std::string_view) override {
        return {};  // the start succeeded
    }
    void SilentKillProcess(std::string_view) override {}
    bool IsDirectory(std::string_view) override { return false; }
    bool Exists(std::string_view) override { return false; }
    void Sleep(int) override {}
};

// The wait with keep-alive off: false when the user has quit.
bool WaitWithKeepAliveOff(const LoopRequests& requests, Platform& platform) {
    return WaitForPassRequest(requests, platform) != TrayRequest::Quit;
}

// The wait between passes with keep-alive on, a year long: only a request can end it. False
// when the user has quit; a pass request is left to the loop.
bool WaitAYearBetweenPasses(const LoopRequests& requests, Platform& platform) {
    requests.Wait(platform, std::chrono::seconds(kLongestInterval), WakeOn::ExitOrPass);
    return !requests.state.EXITED.load();
}

// The records a wait looks at, and the tray's side of them.
struct Waiting {
    SharedRecords records;
    SupervisorState& state = records.state;
    const LoopRequests requests = LoopRequests::Of(records);
};

TEST(RequestWait, ARequestFromTheTrayThreadEndsTheWaitsBetweenPasses) {
    struct Case {
        const char* name;
        bool (*wait)(const LoopRequests&, Platform&);
        bool pass;
        bool pass_left;
    };
    const Case cases[] = {
        {"without end, pass", WaitWithKeepAliveOff, true, false},
        {"without end, quit", WaitWithKeepAliveOff, false, false},
        {"a year, pass", WaitAYearBetweenPasses, true, true},
        {"a year, quit", WaitAYearBetweenPasses, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Waiting waiting;
        SupervisorState& state = waiting.state;
        RealWaitPlatform platform;
        std::thread tray([&] {
            std::this_thread::sleep_for(20ms);
            c.pass ? state.RequestPass() : state.RequestExit();
        });
        EXPECT_EQ(c.wait(waiting.requests, platform), c.pass);
        tray.join();
        EXPECT_EQ(state.FORCE.load(), c.pass_left);
    }
}

TEST(RequestWait, ARequestMadeBeforeTheWaitEndsItAtOnce) {
    Waiting waiting;
    SupervisorState& state = waiting.state;
    const LoopRequests& requests = waiting.requests;
    RealWaitPlatform platform;
    state.RequestPass();
    EXPECT_TRUE(WaitAYearBetweenPasses(requests, platform));
    EXPECT_TRUE(state.FORCE.load()) << "the timed wait leaves the request to the loop";
    EXPECT_EQ(WaitForPassRequest(requests, platform), TrayRequest::RestartAll);
    EXPECT_FALSE(state.FORCE.load());

    state.RequestExit();
    EXPECT_FALSE(WaitAYearBetweenPasses(requests, platform));
    EXPECT_EQ(WaitForPassRequest(requests, platform), TrayRequest::Quit);
    EXPECT_FALSE(PauseOneSecond(requests, platform));
}

TEST(RequestWait, APauseInsideAPassLeavesARestartRequestForTheWaitBetweenPasses) {
    Waiting waiting;
    SupervisorState& state = waiting.state;
    const LoopRequests& requests = waiting.requests;
    RealWaitPlatform platform;
    state.RequestPass();
    EXPECT_TRUE(PauseOneSecond(requests, platform));
    EXPECT_TRUE(state.FORCE.load());
    EXPECT_TRUE(WaitAYearBetweenPasses(requests, platform));
    EXPECT_TRUE(state.TakeForce());
}

TEST(RequestWait, ManyRequestsAcrossThreadsAreEachTakenOnce) {
    Waiting waiting;
    SupervisorState& state = waiting.state;
    const LoopRequests& requests = waiting.requests;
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
    while (WaitForPassRequest(requests, platform) == TrayRequest::RestartAll) {
        ++taken;
    }
    tray.join();
    EXPECT_EQ(taken, kRequests);
}

}  // namespace
}  // namespace supervision
