// How the status reaches the tray: one wake-up for a burst of changes, and a tick that makes
// good a wake-up that was lost.

#include "tray/status_feed.h"

#include <gtest/gtest.h>

#include <optional>

#include "tray/status_text.h"

namespace tray {
namespace {

using supervision::Slot;
using supervision::SupervisorState;

TEST(StatusFeed, TakesAChangedStatusOnceAndNothingWhileNothingChanged) {
    SupervisorState state;
    StatusFeed feed;
    ASSERT_TRUE(feed.Take(state).has_value()) << "the first look always shows the status";
    EXPECT_FALSE(feed.Take(state).has_value());

    state.SetRunning(Slot::UMOD_EXE, true);
    const std::optional<supervision::StatusView> changed = feed.Take(state);
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(changed->running[static_cast<std::size_t>(Slot::UMOD_EXE)]);
    EXPECT_FALSE(feed.Take(state).has_value());

    // Setting what is already so is no change.
    state.SetRunning(Slot::UMOD_EXE, true);
    EXPECT_FALSE(feed.Take(state).has_value());
}

TEST(StatusFeed, ALostWakeUpIsMadeGoodByTheNextTickAndWakeUpsComeAgainAfterIt) {
    SupervisorState state;
    StatusFeed feed;
    (void)feed.Take(state);

    // A burst of changes asks for one wake-up.
    EXPECT_TRUE(feed.WakeUpDue());
    state.SetRunning(Slot::GW_LAUNCHER_EXE, true);
    EXPECT_FALSE(feed.WakeUpDue());
    state.SetRunning(Slot::GW_TOOLBOX_EXE, true);
    EXPECT_FALSE(feed.WakeUpDue());

    // That wake-up never arrives; the tick takes the status all the same, with every change.
    const std::optional<supervision::StatusView> at_tick = feed.Take(state);
    ASSERT_TRUE(at_tick.has_value());
    EXPECT_TRUE(at_tick->running[0] && at_tick->running[1]);

    // And the next change wakes the tray again.
    EXPECT_TRUE(feed.WakeUpDue());
}

}  // namespace
}  // namespace tray
