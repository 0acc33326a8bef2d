#include "supervision/tool_ends.h"

#include "supervision/exit_words.h"
#include "supervision/tool_profile.h"

namespace supervision {
namespace {

std::string WhatHappensNext(KeepAliveMode mode) {
    switch (mode) {
        case KeepAliveMode::On:
            return " Tarrowind started it again.";
        case KeepAliveMode::Paused:
            return " Keep-alive is paused.";
        case KeepAliveMode::Off:
            return " Keep-alive is off.";
    }
    return {};
}

}  // namespace

ToolEndNews ToolEndJudge::Judge(const ToolExit& exit, KeepAliveMode mode, std::int64_t interval) {
    const std::size_t index = static_cast<std::size_t>(exit.slot);
    const std::string tool(ToolName(exit.slot));
    const std::string lived = DurationText(exit.lived);
    ToolEndNews news{tool + " ended after " + lived + ": " + HowItEnded(exit.exit_code) + ".",
                     std::nullopt};

    if (exit.lived >= kQuickEnd) {
        // It got going: a row of quick ends starts afresh, and may be told again.
        quick_ends_[index] = 0;
        told_[index] = false;
        if (IsCrash(exit.exit_code)) {
            news.balloon = Balloon{tool + " crashed", "It had run for " + lived + ": " +
                                                          CrashWords(exit.exit_code) + "." +
                                                          WhatHappensNext(mode)};
        }
        return news;
    }

    ++quick_ends_[index];
    // Only while keep-alive is on: the balloon says that the program tries again, and it does
    // so only then. A row seen while it was off is told once it is on again.
    if (quick_ends_[index] >= kQuickEndsInARow && !told_[index] && mode == KeepAliveMode::On) {
        told_[index] = true;
        news.balloon = Balloon{
            tool + " keeps ending",
            "It ended within seconds of its start " + std::to_string(kQuickEndsInARow) +
                " times in a row. Tarrowind tries again at every check, every " +
                std::to_string(interval) + " s; see Recent events."};
    }
    return news;
}

}  // namespace supervision
