// Test-only: fails on purpose after Info has installed the error-log hook.
//   throw-runtime-error   an std::runtime_error escapes the main flow
//   throw-non-ascii       its message holds letters beyond ASCII (UTF-8 inside, as always)
//   throw-int             an exception that is no std::exception escapes
//   thread-throw          an exception escapes a second thread's entry function
//   write-no-access       writes to a page that may not be touched (access violation)
//   read-no-access        reads from such a page (access violation)
//
// The page is reserved on purpose rather than taken at address 0: Wine keeps the lowest
// addresses mapped, so a null pointer there may read and write without a fault.

#include <windows.h>

#include <stdexcept>
#include <string_view>
#include <thread>

#include "info.h"

namespace {

namespace deliberate {

[[gnu::noinline]] void ThrowRuntimeError() {
    throw std::runtime_error("deliberate failure for the error log");
}

[[gnu::noinline]] void ThrowNonAscii() {
    throw std::runtime_error(
        "deliberate failure: Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x82\xAC");
}

[[gnu::noinline]] void ThrowInt() {
    throw 42;
}

int* NoAccessPage() {
    return static_cast<int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
}

// volatile: the compiler may neither drop the access nor move it.
[[gnu::noinline]] void WriteNoAccess() {
    int* volatile pointer = NoAccessPage();
    *pointer = 1;
}

[[gnu::noinline]] int ReadNoAccess() {
    const int* volatile pointer = NoAccessPage();
    return *pointer;
}

}  // namespace deliberate

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const shell::Info info = shell::CreateInfo();
    const std::wstring_view mode = argc > 1 ? argv[1] : L"";
    if (mode == L"throw-runtime-error") {
        deliberate::ThrowRuntimeError();
    } else if (mode == L"throw-non-ascii") {
        deliberate::ThrowNonAscii();
    } else if (mode == L"throw-int") {
        deliberate::ThrowInt();
    } else if (mode == L"thread-throw") {
        std::thread worker(deliberate::ThrowRuntimeError);
        worker.join();
    } else if (mode == L"write-no-access") {
        deliberate::WriteNoAccess();
    } else if (mode == L"read-no-access") {
        return deliberate::ReadNoAccess();
    }
    return 2;
}
