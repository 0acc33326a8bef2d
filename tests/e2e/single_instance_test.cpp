// The mark of a supervising copy on its own, inside one process: claimed once per folder,
// refused while held, and free again once given up, by Release or by its end. Named kernel
// objects behave the same between processes, which the start-up tests show with real copies.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "harness.h"
#include "single_instance_win32.h"

namespace {

using e2e::Narrow;
using shell::SingleInstance;

std::string UpperCased(std::wstring path) {
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return Narrow(path);
}

TEST(SingleInstanceMark, IsRefusedWhileHeldForTheSameFolderHoweverItIsWritten) {
    // Non-ASCII letters: the folder is compared as the file system compares names.
    e2e::TempHome home(L"t\u00e4rr\u00f6wind");
    e2e::TempHome other(L"other");
    const std::string here = Narrow(home.path());

    std::optional<SingleInstance> held = SingleInstance::Claim(here);
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(SingleInstance::Claim(here).has_value());
    EXPECT_FALSE(SingleInstance::Claim(UpperCased(home.path())).has_value());
    EXPECT_FALSE(SingleInstance::Claim(here + "\\").has_value());
    EXPECT_TRUE(SingleInstance::Claim(Narrow(other.path())).has_value());
}

TEST(SingleInstanceMark, IsFreeAgainOnceGivenUpEvenAfterRefusedClaims) {
    e2e::TempHome home;
    const std::string here = Narrow(home.path());

    struct Case {
        const char* description;
        void (*give_up)(std::optional<SingleInstance>&);
    };
    const Case cases[] = {
        {"released", [](std::optional<SingleInstance>& mark) { mark->Release(); }},
        {"released twice",
         [](std::optional<SingleInstance>& mark) {
             mark->Release();
             mark->Release();
         }},
        {"destroyed", [](std::optional<SingleInstance>& mark) { mark.reset(); }},
        {"moved, then the new owner destroyed",
         [](std::optional<SingleInstance>& mark) {
             SingleInstance moved(std::move(*mark));
             mark.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        std::optional<SingleInstance> mark = SingleInstance::Claim(here);
        ASSERT_TRUE(mark.has_value());
        // A refused claim must not keep the mark alive after the holder has given it up.
        ASSERT_FALSE(SingleInstance::Claim(here).has_value());
        ASSERT_FALSE(SingleInstance::Claim(here).has_value());

        c.give_up(mark);
        std::optional<SingleInstance> again = SingleInstance::Claim(here);
        EXPECT_TRUE(again.has_value());
    }
}

TEST(SingleInstanceMark, AMovedFromMarkGivesNothingUp) {
    e2e::TempHome home;
    const std::string here = Narrow(home.path());
    std::optional<SingleInstance> mark = SingleInstance::Claim(here);
    ASSERT_TRUE(mark.has_value());

    SingleInstance moved(std::move(*mark));
    mark->Release();
    mark.reset();
    EXPECT_FALSE(SingleInstance::Claim(here).has_value()) << "the moved mark was given up";
}

}  // namespace
