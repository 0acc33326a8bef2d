// How the status reaches the tray: one wake-up for a burst of changes, and a tick that makes
// good a wake-up that was lost.

#include "tray/status_feed.h"

#include <gtest/gtest.h>

#include <optional>

#include "fake_platform.h"
#include "supervision/player_actions.h"
#include "supervision/shared_records.h"
#include "tray/status_text.h"

namespace tray {
namespace {

using supervision::PlayerActions;
using supervision::SharedRecords;
using supervision::Slot;

TEST(StatusFeed, TakesAChangedStatusOnceAndNothingWhileNothingChanged) {
    fakes::FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StatusFeed feed;
    ASSERT_TRUE(feed.Take(actions).has_value()) << "the first look always shows the status";
    EXPECT_FALSE(feed.Take(actions).has_value());

    records.board.SetRunning(Slot::UMOD_EXE, true);
    const std::optional<supervision::StatusView> changed = feed.Take(actions);
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(changed->running[static_cast<std::size_t>(Slot::UMOD_EXE)]);
    EXPECT_FALSE(feed.Take(actions).has_value());

    // Setting what is already so is no change.
    records.board.SetRunning(Slot::UMOD_EXE, true);
    EXPECT_FALSE(feed.Take(actions).has_value());
}

TEST(StatusFeed, ALostWakeUpIsMadeGoodByTheNextTickAndWakeUpsComeAgainAfterIt) {
    fakes::FakePlatform platform;
    SharedRecords records;
    PlayerActions actions(records, platform);
    StatusFeed feed;
    (void)feed.Take(actions);

    // A burst of changes asks for one wake-up.
    EXPECT_TRUE(feed.WakeUpDue());
    records.board.SetRunning(Slot::GW_LAUNCHER_EXE, true);
    EXPECT_FALSE(feed.WakeUpDue());
    records.board.SetRunning(Slot::GW_TOOLBOX_EXE, true);
    EXPECT_FALSE(feed.WakeUpDue());

    // That wake-up never arrives; the tick takes the status all the same, with every change.
    const std::optional<supervision::StatusView> at_tick = feed.Take(actions);
    ASSERT_TRUE(at_tick.has_value());
    EXPECT_TRUE(at_tick->running[0] && at_tick->running[1]);

    // And the next change wakes the tray again.
    EXPECT_TRUE(feed.WakeUpDue());
}

}  // namespace
}  // namespace tray
