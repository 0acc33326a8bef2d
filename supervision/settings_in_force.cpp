#include "supervision/settings_in_force.h"

#include <utility>

namespace supervision {

SettingsPtr SettingsInForce::Current() {
    {
        std::lock_guard lock(mutex_);
        if (settings_) {
            return settings_;
        }
    }
    // Read outside the lock: the store is only read here before the settings are first set,
    // which the program does before its second thread starts.
    SettingsPtr read = ReadSettings("config");
    std::lock_guard lock(mutex_);
    if (!settings_) {
        settings_ = std::move(read);
    }
    return settings_;
}

void SettingsInForce::Replace(SettingsPtr settings) {
    // The old value is let go outside the lock.
    SettingsPtr previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(settings_, std::move(settings));
    }
    generation_.fetch_add(1);
    status_.Changed();
}

std::string SettingsInForce::ConfigPath() const {
    std::lock_guard lock(mutex_);
    return config_path_;
}

void SettingsInForce::SetConfigPath(std::string path) {
    std::lock_guard lock(mutex_);
    config_path_ = std::move(path);
}

}  // namespace supervision
