// What the player is told when a tool's process ends by itself: the event line always, a balloon
// for a crash of a tool that had been running, and one balloon for a tool that keeps ending
// right after its start, told again only after it has once run for a while.

#include "supervision/tool_ends.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace supervision {
namespace {

using std::chrono::seconds;

ToolExit EndOf(Slot slot, std::chrono::milliseconds lived, std::uint32_t code) {
    return {slot, 4242, lived, code};
}

TEST(ToolEnds, ACrashAfterTenSecondsBringsABalloonThatSaysWhatHappensNext) {
    struct Case {
        const char* behaviour;
        Slot slot;
        std::chrono::milliseconds lived;
        std::uint32_t code;
        KeepAliveMode mode;
        std::string event;
        std::optional<Balloon> balloon;
    };
    const Case cases[] = {
        {"a crash with keep-alive on", Slot::UMOD_EXE, seconds(75), 0xC0000005,
         KeepAliveMode::On, "uMod ended after 1 min 15 s: crashed: access violation (0xC0000005).",
         Balloon{"uMod crashed",
                 "It had run for 1 min 15 s: access violation. Tarrowind started it again."}},
        {"an unknown crash code while paused", Slot::GW_TOOLBOX_EXE, seconds(10), 0xC0001234,
         KeepAliveMode::Paused, "GWToolbox ended after 10 s: crashed (0xC0001234).",
         Balloon{"GWToolbox crashed", "It had run for 10 s: 0xC0001234. Keep-alive is paused."}},
        {"a crash with keep-alive off", Slot::GW_LAUNCHER_EXE, std::chrono::hours(3),
         0xE0434352, KeepAliveMode::Off,
         "GW Launcher ended after 3 h 0 min: crashed: unhandled .NET exception (0xE0434352).",
         Balloon{"GW Launcher crashed",
                 "It had run for 3 h 0 min: unhandled .NET exception. Keep-alive is off."}},
        {"closed by the player", Slot::OPENTEXMOD_EXE, seconds(600), 0, KeepAliveMode::On,
         "OpenTexMod ended after 10 min 0 s: closed normally (exit code 0).", std::nullopt},
        {"its own exit code", Slot::OPENTEXMOD_EXE, seconds(600), 1, KeepAliveMode::On,
         "OpenTexMod ended after 10 min 0 s: exit code 1.", std::nullopt},
        {"a crash just short of ten seconds", Slot::UMOD_EXE, std::chrono::milliseconds(9999),
         0xC0000005, KeepAliveMode::On,
         "uMod ended after 9 s: crashed: access violation (0xC0000005).", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ToolEndJudge judge;
        const ToolEndNews news = judge.Judge(EndOf(c.slot, c.lived, c.code), c.mode, 60);
        EXPECT_EQ(news.event, c.event);
        EXPECT_EQ(news.balloon, c.balloon);
    }
}

const Balloon kKeepsEnding{"uMod keeps ending",
                           "It ended within seconds of its start 3 times in a row. Tarrowind "
                           "tries again at every check, every 30 s; see Recent events."};

TEST(ToolEnds, ThreeQuickEndsInARowAreToldOnceUntilTheToolHasRunForAWhile) {
    ToolEndJudge judge;
    auto quick = [&](Slot slot, KeepAliveMode mode = KeepAliveMode::On) {
        return judge.Judge(EndOf(slot, seconds(2), 0xC0000135), mode, 30).balloon;
    };
    EXPECT_EQ(quick(Slot::UMOD_EXE), std::nullopt);
    EXPECT_EQ(quick(Slot::UMOD_EXE), std::nullopt);
    // Another tool's ends are its own row.
    EXPECT_EQ(quick(Slot::GW_TOOLBOX_EXE), std::nullopt);
    EXPECT_EQ(quick(Slot::UMOD_EXE), kKeepsEnding);
    EXPECT_EQ(quick(Slot::UMOD_EXE), std::nullopt) << "told once";
    EXPECT_EQ(quick(Slot::UMOD_EXE), std::nullopt);

    // A closed tool that had run a while (exit code 0: no balloon of its own) starts a new row.
    EXPECT_EQ(judge.Judge(EndOf(Slot::UMOD_EXE, seconds(10), 0), KeepAliveMode::On, 30).balloon,
              std::nullopt);
    EXPECT_EQ(quick(Slot::UMOD_EXE), std::nullopt);
    EXPECT_EQ(quick(Slot::UMOD_EXE), std::nullopt);
    EXPECT_EQ(quick(Slot::UMOD_EXE), kKeepsEnding) << "told again after a steady run";
}

TEST(ToolEnds, AQuickRowIsToldOnlyWhileKeepAliveTriesAgain) {
    ToolEndJudge judge;
    auto quick = [&](KeepAliveMode mode) {
        return judge.Judge(EndOf(Slot::UMOD_EXE, seconds(0), 3), mode, 30).balloon;
    };
    // The player restarting it by hand with keep-alive off, or paused: nothing tries again.
    EXPECT_EQ(quick(KeepAliveMode::Off), std::nullopt);
    EXPECT_EQ(quick(KeepAliveMode::Off), std::nullopt);
    EXPECT_EQ(quick(KeepAliveMode::Paused), std::nullopt);
    EXPECT_EQ(quick(KeepAliveMode::On), kKeepsEnding);
}

}  // namespace
}  // namespace supervision
