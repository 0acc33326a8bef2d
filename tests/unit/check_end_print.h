#pragma once
// How the loop's tests name the way a pass ended in a failure message: GoogleTest finds PrintTo
// beside the type it prints.

#include <ostream>

#include "supervision/supervisor.h"

namespace supervision {

inline void PrintTo(CheckEnd end, std::ostream* out) {
    constexpr const char* kNames[] = {"Quit", "LauncherFailed", "ListingFailed"};
    *out << kNames[static_cast<int>(end)];
}

}  // namespace supervision
