// Test-only: fails on purpose after Info has installed the error-log hook.
//   throw-runtime-error   an std::runtime_error escapes the main flow
//   throw-int             an exception that is no std::exception escapes
//   thread-throw          an exception escapes a second thread's entry function
//   write-null            writes through a null pointer (access violation)
//   read-null             reads through a null pointer (access violation)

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

[[gnu::noinline]] void ThrowInt() {
    throw 42;
}

[[gnu::noinline]] void WriteNull() {
    // volatile: the compiler may neither drop the store nor turn it into a trap instruction.
    int* volatile pointer = nullptr;
    *pointer = 1;
}

[[gnu::noinline]] int ReadNull() {
    const int* volatile pointer = nullptr;
    return *pointer;
}

}  // namespace deliberate

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const shell::Info info = shell::CreateInfo();
    const std::wstring_view mode = argc > 1 ? argv[1] : L"";
    if (mode == L"throw-runtime-error") {
        deliberate::ThrowRuntimeError();
    } else if (mode == L"throw-int") {
        deliberate::ThrowInt();
    } else if (mode == L"thread-throw") {
        std::thread worker(deliberate::ThrowRuntimeError);
        worker.join();
    } else if (mode == L"write-null") {
        deliberate::WriteNull();
    } else if (mode == L"read-null") {
        return deliberate::ReadNull();
    }
    return 2;
}
