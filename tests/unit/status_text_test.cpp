// The tray's status text and hover text for the states the program can be in.

#include "tray/status_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "supervision/settings.h"

namespace tray {
namespace {

using supervision::GameClient;
using supervision::Settings;
using supervision::StatusView;
using supervision::ToolboxIn;

// Compares the texts that StatusText and TooltipText make from a StatusView with whole expected
// strings. Each table row starts from settings in which every tool has a path and from a default
// view; its setup changes both, and then the view is given those same settings. Rows that show
// game clients build them with the helper here. Where a text fits into kTooltipLength both
// functions must agree; the two tests after the table take texts that are too long and check what
// is dropped, and in which order, before the rest is cut.
GameClient Client(std::uint32_t pid, bool ready, ToolboxIn toolbox) {
    GameClient client;
    // The expected texts name a client by its pid alone, so the pid can serve for both parts of
    // the identity.
    client.id = {pid, pid};
    client.ready = ready;
    client.toolbox = toolbox;
    return client;
}

// Every tool has a path unless a case switches it off.
std::shared_ptr<Settings> AllPaths() {
    auto settings = std::make_shared<Settings>();
    for (auto& path : settings->paths) {
        // The explicit std::string keeps the value a text: a bare literal is a char pointer, which
        // a variant that also holds a bool may store as true.
        path.v = std::string("C:\\Tools\\x.exe");
    }
    return settings;
}

struct StatusCase {
    const char* behaviour;
    // A plain function pointer, so a row's lambda cannot capture; all it needs comes in through
    // the two references.
    void (*setup)(Settings&, StatusView&);
    std::string text;
};

const StatusCase kStatusCases[] = {
    {"all four running",
     [](Settings&, StatusView& v) { v.running = {true, true, true, true}; },
     "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: running\nOpenTexMod: running\n"
     "uMod: running"},
    {"nothing running yet",
     [](Settings&, StatusView&) {},
     "Tarrowind v2022.08.23\nGW Launcher: not running\nGWToolbox: not running\n"
     "OpenTexMod: not running\nuMod: not running"},
    {"an empty path and a missing entry are off, whatever runs",
     [](Settings& s, StatusView& v) {
         s.paths[1].v = std::string();
         s.paths[3].v = std::monostate{};
         // The second and fourth tools run and yet read "off", because having no path outweighs
         // running. The third has a path and does not run, which reads "not running".
         v.running = {true, true, false, true};
     },
     "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: off\nOpenTexMod: not running\n"
     "uMod: off"},
    {"restart counts: one time, several times, none shown for zero",
     [](Settings&, StatusView& v) {
         v.running = {true, true, true, false};
         // The counts stand in tool order: 0 adds nothing, 1 takes the singular, 12 the plural,
         // and the 3 is shown although that tool is not running.
         v.restarts = {0, 1, 12, 3};
     },
     "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: running, restarted 1 time\n"
     "OpenTexMod: running, restarted 12 times\nuMod: not running, restarted 3 times"},
    {"paused",
     [](Settings&, StatusView& v) {
         v.paused = true;
         v.running = {true, true, true, true};
     },
     "Tarrowind v2022.08.23 (keep-alive paused)\nGW Launcher: running\nGWToolbox: running\n"
     "OpenTexMod: running\nuMod: running"},
    {"keep-alive off",
     [](Settings& s, StatusView& v) {
         s.active.v = false;
         v.running = {true, false, true, true};
     },
     "Tarrowind v2022.08.23 (keep-alive off)\nGW Launcher: running\nGWToolbox: not running\n"
     "OpenTexMod: running\nuMod: running"},
    {"paused wins over keep-alive off in the title",
     [](Settings& s, StatusView& v) {
         s.active.v = std::int64_t{0};
         v.paused = true;
     },
     "Tarrowind v2022.08.23 (keep-alive paused)\nGW Launcher: not running\n"
     "GWToolbox: not running\nOpenTexMod: not running\nuMod: not running"},
    {"Toolbox into each client, no game running",
     [](Settings& s, StatusView& v) {
         s.gwtoolbox_in_each_client.v = true;
         // The false for GWToolbox does not make its line "not running": in this mode the line is
         // about the clients, and there are none.
         v.running = {true, false, true, true};
     },
     "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: waiting for Guild Wars\n"
     "OpenTexMod: running\nuMod: running"},
    {"Toolbox into each client: where it is, who cannot be looked into, who is starting",
     [](Settings& s, StatusView& v) {
         s.gwtoolbox_in_each_client.v = true;
         v.running = {true, true, true, true};
         // All three clients count in "1 of 3", also the one still starting and the one that
         // cannot be looked into.
         v.clients = {Client(41, true, ToolboxIn::In), Client(42, true, ToolboxIn::CannotLook),
                      Client(43, false, ToolboxIn::Unknown)};
     },
     "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: in 1 of 3 clients; cannot look "
     "into pid 42 (administrator)\nOpenTexMod: running\nuMod: running\nGuild Wars: pid 41, 42, "
     "43 (starting)"},
    {"Toolbox into each client: the clients that wait for the player",
     [](Settings& s, StatusView& v) {
         s.gwtoolbox_in_each_client.v = true;
         v.running = {true, true, true, true};
         GameClient failed = Client(51, true, ToolboxIn::Missing);
         failed.waits_for_player = true;
         GameClient open = Client(52, true, ToolboxIn::Missing);
         open.stuck_launcher = process::ProcessIdentity{900, 900};
         // Client 51 comes first here and in the Guild Wars line, but the GWToolbox line names the
         // open launcher of 52 before the failure of 51: it goes by kind of trouble, not by client
         // order.
         v.clients = {failed, open};
     },
     "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: in 0 of 2 clients; launcher still "
     "open for pid 52; failed for pid 51\nOpenTexMod: running\nuMod: running\nGuild Wars: pid 51, "
     "52"},
    {"one client, GWToolbox kept as a tool: its line as ever, the client named",
     [](Settings&, StatusView& v) {
         v.running = {true, true, true, true};
         v.clients = {Client(7, true, ToolboxIn::Unknown)};
     },
     "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: running\nOpenTexMod: running\n"
     "uMod: running\nGuild Wars: pid 7"},
};

TEST(StatusText, TellsTheTitleAndOneLinePerToolInOrder) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.behaviour);
        auto settings = AllPaths();
        StatusView view;
        c.setup(*settings, view);
        view.settings = settings;
        EXPECT_EQ(StatusText(view), c.text);
        // A text that fits is the hover text as it is.
        if (c.text.size() <= kTooltipLength) {
            EXPECT_EQ(TooltipText(view), c.text);
        }
    }
}

TEST(StatusText, HoverTextDropsTheRestartCountsFirstThenCuts) {
    auto settings = AllPaths();
    StatusView view;
    view.settings = settings;
    view.running = {true, true, true, true};
    // Each three-digit count adds 21 characters (", restarted 100 times"), so the text has 179
    // characters with the counts and 95 without them.
    view.restarts = {100, 200, 300, 400};
    const std::string full = StatusText(view);
    ASSERT_GT(full.size(), kTooltipLength);
    EXPECT_EQ(TooltipText(view),
              "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: running\n"
              "OpenTexMod: running\nuMod: running");

    // The longest status there is: paused, nothing running.
    view.paused = true;
    // Clears all four flags while the counts from above stay. Without the counts this text still
    // has 131 characters, so dropping them is not enough and the cut must follow.
    view.running = {};
    const std::string tip = TooltipText(view);
    // The three dots count towards the limit; they are not added after it.
    EXPECT_EQ(tip.size(), kTooltipLength);
    EXPECT_EQ(tip.substr(tip.size() - 3), "...");
    EXPECT_EQ(tip.find("restarted"), std::string::npos);
    EXPECT_EQ(tip.rfind("Tarrowind v2022.08.23 (keep-alive paused)\nGW Launcher: not running", 0),
              0u);
}

TEST(StatusText, HoverTextDropsTheClientsLineBeforeItCuts) {
    auto settings = AllPaths();
    settings->gwtoolbox_in_each_client.v = true;
    StatusView view;
    view.settings = settings;
    view.running = {true, true, true, true};
    // Two five-digit pids bring the text to 134 characters; without the Guild Wars line it has
    // 105, and nothing needs cutting.
    view.clients = {Client(12345, true, ToolboxIn::In), Client(23456, true, ToolboxIn::In)};
    ASSERT_GT(StatusText(view).size(), kTooltipLength);
    EXPECT_EQ(TooltipText(view),
              "Tarrowind v2022.08.23\nGW Launcher: running\nGWToolbox: in 2 of 2 clients\n"
              "OpenTexMod: running\nuMod: running");
}

}  // namespace
}  // namespace tray
