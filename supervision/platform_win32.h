#pragma once
// The platform of the real program: notices as message boxes, processes through the Win32
// process services, files through wide-text attribute queries.

#include "supervision/platform.h"

namespace supervision {

class Win32Platform final : public Platform {
  public:
    void ShowNotice(std::string_view text) override;
    process::Listing GetRunningProcessNames(std::optional<std::string_view> name) override;
    process::StartResult StartProgram(std::string_view folder, std::string_view name) override;
    void SilentKillProcess(std::string_view exe) override;
    bool IsDirectory(std::string_view path) override;
    bool Exists(std::string_view path) override;
    void Sleep(int seconds) override;
};

}  // namespace supervision
