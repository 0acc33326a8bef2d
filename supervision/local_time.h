#pragma once
// The time of day on the computer's clock, in its own time zone: when an event happened, as
// the player reads it.

#include "supervision/event_log.h"

namespace supervision {

TimeOfDay LocalTimeNow();

}  // namespace supervision
