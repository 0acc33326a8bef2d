#pragma once
// The settings in force, one immutable value replaced whole, and the config.ini they come from.
// The loop takes them once per pass and the tray's actions once per action; a replacement
// counts up the generation, by which the loop knows that they changed.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "supervision/settings.h"
#include "supervision/status_signal.h"

namespace supervision {

class SettingsInForce {
  public:
    // `status` is told of a replacement: the status shows which tools are switched off.
    explicit SettingsInForce(StatusSignal& status) : status_(status) {}
    SettingsInForce(const SettingsInForce&) = delete;
    SettingsInForce& operator=(const SettingsInForce&) = delete;

    // Before any were put in force, those of the config loaded under the name "config" are
    // taken (and kept).
    SettingsPtr Current();
    // Puts new settings in force, whole; the loop sees them at its next pass.
    void Replace(SettingsPtr settings);
    std::uint64_t Generation() const { return generation_.load(); }

    // The config.ini that a reload reads again.
    std::string ConfigPath() const;
    void SetConfigPath(std::string path);

  private:
    StatusSignal& status_;
    std::atomic<std::uint64_t> generation_{0};
    mutable std::mutex mutex_;
    SettingsPtr settings_;
    std::string config_path_;
};

}  // namespace supervision
