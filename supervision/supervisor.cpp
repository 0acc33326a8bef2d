#include "supervision/supervisor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "supervision/pass.h"
#include "supervision/tool_arguments.h"
#include "supervision/toolbox_in_clients.h"

namespace supervision {
namespace {

// A tool's process that ends after this long is started again at once; one that ends sooner
// (crashed at start, or a starter that handed over) waits for the next ordinary pass.
constexpr std::chrono::seconds kSteadyLifetime{10};

// How much sooner than a whole interval after its last early pass a tool may have its next.
// The moments compared are when the exits were seen, and each carries the system's jitter in
// ending a process and reporting it (tens to hundreds of milliseconds under load): a tool that
// ends once per interval must not lose its early pass to that. A second at most, a tenth of a
// short interval, so a tool never gets two early passes much closer than an interval.
std::chrono::milliseconds EarlyPassSlack(std::chrono::seconds interval) {
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(1), interval / 10);
}

}  // namespace

std::string HangTimeWarningNotice() {
    return "WARNING: Hang time in 'config.ini', 'keepalive', 'restart_hung_after' is not a "
           "number.\nHung tools are not restarted.";
}

std::string IntervalWarningNotice() {
    return "WARNING: Keep-alive interval in 'config.ini', 'keepalive', 'interval' is missing or "
           "not a number.\nTools are checked every 60 seconds.";
}

CheckEnd Main::Check() {
    SettingsPtr settings;
    LoopSettings loop;
    std::uint64_t generation = 0;
    bool interval_warning_due = false;
    bool hang_warning_due = false;
    std::vector<std::string> arguments_warnings_due;
    // Takes the settings in force, at the start and after every reload. Their warnings are told
    // once the pass after them is complete, not before it: an open notice holds the loop,
    // and at logon nobody may be there to press OK while the tools wait to be started.
    auto take_settings = [&] {
        generation = records_.settings.Generation();
        settings = records_.settings.Current();
        loop = settings->Loop();
        interval_warning_due = loop.keep_alive && !loop.interval;
        hang_warning_due = loop.keep_alive && loop.hang.not_a_number;
        arguments_warnings_due = settings->ArgumentsWarnings();
        if (!loop.interval) {
            loop.interval = kFallbackInterval;
        }
    };
    take_settings();
    EarlyPasses early;
    PassKind kind = PassKind::First;
    std::vector<std::uint32_t> ended;

    for (;;) {
        // The settings are taken once per pass: a reload meanwhile counts from the next one.
        if (records_.settings.Generation() != generation) {
            take_settings();
            if (kind != PassKind::Forced) {
                kind = PassKind::Settings;
            }
        }
        PassResult pass = RunPass(*settings, loop, kind, ended, records_, requests_, platform_);
        ended.clear();
        switch (pass.end) {
            case PassEnd::Quit:
                return CheckEnd::Quit;
            case PassEnd::LauncherFailed:
                EndByItself(pass.last_notice);
                return CheckEnd::LauncherFailed;
            case PassEnd::ListingFailed:
                EndByItself(pass.last_notice);
                return CheckEnd::ListingFailed;
            case PassEnd::Restart:
                continue;
            case PassEnd::Again:
                if (!records_.state.INITIALIZED.load()) {
                    continue;
                }
                break;
            case PassEnd::Complete:
                if (loop.keep_alive && interval_warning_due) {
                    platform_.ShowNotice(IntervalWarningNotice());
                    interval_warning_due = false;
                }
                if (hang_warning_due) {
                    platform_.ShowNotice(HangTimeWarningNotice());
                    hang_warning_due = false;
                }
                for (const std::string& notice : std::exchange(arguments_warnings_due, {})) {
                    platform_.ShowNotice(notice);
                }
                break;
        }
        std::optional<PassKind> next;
        if (!loop.keep_alive) {
            // One pass, then only what the tray asks for: another pass, or the end.
            switch (WaitForPassRequest(requests_, platform_)) {
                case TrayRequest::Quit:
                    break;
                case TrayRequest::RestartAll:
                    next = PassKind::Forced;
                    break;
                case TrayRequest::Resume:
                    next = PassKind::Resumed;
                    break;
            }
        } else {
            records_.state.INITIALIZED.store(true);
            next = WaitBetweenPasses(*settings, std::chrono::seconds(*loop.interval), early,
                                     ended);
        }
        if (!next) {
            return CheckEnd::Quit;
        }
        kind = *next;
    }
}

std::optional<PassKind> Main::WaitBetweenPasses(const Settings& settings,
                                                 std::chrono::seconds interval,
                                                 EarlyPasses& early,
                                                 std::vector<std::uint32_t>& ended) {
    // A length of zero or less waits one second, so passes never follow each other without a
    // pause and a quit is always seen.
    interval = std::max(interval, std::chrono::seconds(1));
    const std::chrono::milliseconds deadline = platform_.MonotonicTime() + interval;
    for (;;) {
        const std::chrono::milliseconds now = platform_.MonotonicTime();
        if (now >= deadline) {
            return PassKind::KeepAlive;
        }
        requests_.Wait(platform_, deadline - now, WakeOn::ExitOrPass);
        if (records_.state.EXITED.load()) {
            return std::nullopt;
        }
        if (records_.state.TakeForce()) {
            return PassKind::Forced;
        }
        if (records_.pause.TakeResume()) {
            return PassKind::KeepAlive;
        }
        // A hung tool was ended: its start is keep-alive's, and no early pass of its own.
        if (const std::vector<std::uint32_t> hung = records_.ends.TakeHangEnds(); !hung.empty()) {
            ended.insert(ended.end(), hung.begin(), hung.end());
            return PassKind::KeepAlive;
        }
        if (TakeEarlyPass(platform_.MonotonicTime(), interval, early, ended)) {
            return PassKind::KeepAlive;
        }
        if (records_.clients.TakeNewlyReady()) {
            ToolboxIntoNewClients(settings, interval);
        }
    }
}

void Main::ToolboxIntoNewClients(const Settings& settings, std::chrono::seconds interval) {
    if (!settings.ToolboxInEachClient() || records_.pause.Paused() ||
        records_.gate.StartsHeld()) {
        return;
    }
    const ClientRecords clients = ClientRecordsOf(records_);
    LookAtClients(clients, platform_, true);
    if (PutToolboxIntoClients(settings, clients, platform_, ToolboxTrigger::NewClient, interval) ==
        ClientsOutcome::Failed) {
        platform_.ShowNotice(UnableToStartInLoopNotice(ProfileOf(Tool::GwToolbox)));
    }
}

bool Main::TakeEarlyPass(std::chrono::milliseconds now, std::chrono::seconds interval,
                         EarlyPasses& early, std::vector<std::uint32_t>& ended) {
    bool due = false;
    for (const ToolExit& exit : records_.ends.TakeExits()) {
        ended.push_back(exit.pid);
        // A tool that dies at start, or that ended again soon after its early pass, waits for
        // the next ordinary pass: whatever the tools do, the loop never starts them in a loop.
        if (records_.pause.Paused() || exit.lived < kSteadyLifetime) {
            continue;
        }
        std::optional<std::chrono::milliseconds>& last = early[static_cast<std::size_t>(exit.slot)];
        if (last && now - *last < interval - EarlyPassSlack(interval)) {
            continue;
        }
        last = now;
        due = true;
    }
    return due;
}

void Main::EndByItself(std::string_view last_notice) {
    if (before_last_notice_) {
        before_last_notice_();
    }
    platform_.ShowNotice(last_notice);
}

}  // namespace supervision
