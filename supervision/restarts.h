#pragma once
// The player's restarts, as supervision carries them out: each ends the tools it names, waits
// until they have gone, and starts them again, while the loop's own starts are held. The tray
// only asks for one and tells the outcome in its words.

#include <optional>
#include <string>

#include "process/process_services.h"
#include "supervision/platform.h"
#include "supervision/start_procedure.h"
#include "supervision/tool_profile.h"

namespace supervision {

// The records a restart reads and writes.
struct RestartRecords {
    SettingsInForce& settings;  // the paths a start takes
    StartRecords starts;        // the image names, the gate, the events, the status and watches
};

// Ends every known tool that runs, waits until each has gone, and asks the loop for a pass,
// which starts them again in order. Nothing, or the listing's failure (nothing ended then).
std::optional<process::ListingFailure> RestartAllTools(const RestartRecords& records,
                                                       Platform& platform);

// How a single restart ended.
enum class RestartResult {
    Restarted,      // ended (when it ran) and started again, or its start procedure told why not
    NotSpecified,   // no image name known for the tool: nothing to end or start
    ListingFailed,  // the listing failed: nothing ended
    NotEnded,       // still listed a few seconds after it was told to end: not started again
};
struct RestartOutcome {
    RestartResult result;
    std::string listing_failure;  // for ListingFailed, the system's message
};

// Ends one tool and starts it again at once, from a fresh listing. GWToolbox with Toolbox put
// into each client is not ended: it is put into every ready client without it.
RestartOutcome RestartOneTool(Tool tool, const RestartRecords& records, Platform& platform);

// A quit that ends the tools: from now on the loop starts nothing, and every known tool that
// runs is ended (never a game client; with `client_mode`, no GWToolbox launcher either).
// Nothing, or the listing's failure (nothing ended then).
std::optional<process::ListingFailure> EndToolsForQuit(const StartRecords& records,
                                                       Platform& platform, bool client_mode);

}  // namespace supervision
