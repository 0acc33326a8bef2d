// The chaos soak of tarrowind.exe under Wine: for a bounded time, at random and 0.2 to 3 s
// apart, everything a player, a tool or Windows can do to it (tools closed, crashed, ending at
// their start or freezing; every tray entry; reloads of good, broken and changed settings;
// the program started again; tools started by hand), while every promise the program makes is
// checked all along. Any break names the promise, what was seen and the last actions, with the
// seed that replays the same actions in the same order.
//
// Usage: soak.exe [--minutes M] [--seed N]   (fractions of minutes allowed; GoogleTest's own
// flags work too). Without --seed a random one is taken and printed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "soak_run.h"

namespace {

double g_minutes = 2.0;
std::uint64_t g_seed = 0;

TEST(Soak, EveryActionAtRandomKeepsEveryPromise) {
    std::printf("soak: %.2f minutes, seed %llu (replay: soak.exe --minutes %g --seed %llu)\n",
                g_minutes, static_cast<unsigned long long>(g_seed), g_minutes,
                static_cast<unsigned long long>(g_seed));
    std::fflush(stdout);
    soak::Soak run(g_seed);
    ASSERT_TRUE(run.Start());
    run.Run(g_minutes);
    EXPECT_EQ(run.record().breaks(), 0) << "promises broken; replay with --seed " << g_seed;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    bool seeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--minutes" && i + 1 < argc) {
            g_minutes = std::atof(argv[++i]);
        } else if (argument == "--seed" && i + 1 < argc) {
            g_seed = std::strtoull(argv[++i], nullptr, 10);
            seeded = true;
        }
    }
    if (!(g_minutes > 0.0)) {
        std::fprintf(stderr, "usage: soak.exe [--minutes M] [--seed N]\n");
        return 2;
    }
    if (!seeded) {
        g_seed =
            (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    }
    return RUN_ALL_TESTS();
}
