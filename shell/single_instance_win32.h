#pragma once
// The mark of the copy that supervises in a home folder: a named mutex (SingleInstanceName)
// that this process holds open. Start-up claims it once the settings have loaded and gives it
// up before a notice after which the copy ends by itself, so a corrected copy started while
// that notice is open runs.

#include <windows.h>

#include <optional>
#include <string_view>

namespace shell {

class SingleInstance {
  public:
    // Claims the mark for `here` (UTF-8). Nothing when another copy holds it. If the mutex
    // cannot be made at all, the claim succeeds without a mark: the program runs rather than
    // refusing to start.
    static std::optional<SingleInstance> Claim(std::string_view here);

    SingleInstance(SingleInstance&& other) noexcept;
    SingleInstance& operator=(SingleInstance&&) = delete;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    // Gives the mark up now; a later claim for the folder succeeds. Doing it twice is harmless.
    void Release();

  private:
    explicit SingleInstance(HANDLE mutex) : mutex_(mutex) {}

    HANDLE mutex_ = nullptr;
};

}  // namespace shell
