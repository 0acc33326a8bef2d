#include "error_hook_win32.h"

#include <windows.h>

#include <cxxabi.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "error_log.h"
#include "failure_report.h"
#include "stack_trace_win32.h"
#include "wide_text_win32.h"

namespace shell {

namespace {

// What MinGW's libgcc raises for every C++ throw on x64 ("GCC " in ASCII). When no frame takes
// the throw, the system hands it to the unhandled-exception filter; the C runtime's own
// filter continues it, libgcc's throw then returns, and libstdc++ calls std::terminate with
// the exception still live and the stack not yet unwound. Ours must do the same.
constexpr DWORD kGccThrow = 0x20474343;

constexpr UINT kTerminateExitCode = 3;

// Set once by InstallErrorLogHook, before any other thread exists; read-only afterwards.
std::wstring g_log_path;
std::string g_name;

std::atomic<bool> g_reporting{false};

std::string ToAnsi(const std::string& utf8) {
    const std::wstring wide = ToWide(utf8);
    if (wide.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), size,
                        nullptr, nullptr);
    return ansi;
}

// Opened for this one append and closed at once. Any failure here is dropped: there is nowhere
// left to report it.
void AppendToLog(const std::string& text) {
    const HANDLE file =
        CreateFileW(g_log_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Writes the record and ends the process.
// Only the first failure is recorded. A second one on another thread meanwhile waits for that
// record to be written and the process to end.
void ClaimTheReport() {
    if (g_reporting.exchange(true)) {
        Sleep(INFINITE);
    }
}

[[noreturn]] void ReportAndEnd(const std::vector<std::string>& report, UINT exit_code) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    AppendToLog(ToAnsi(FormatErrorRecord(g_name, local, report)));
    // TerminateProcess rather than exit: no atexit handlers or static destructors run on a
    // state that has just failed, and nothing shows a dialog.
    TerminateProcess(GetCurrentProcess(), exit_code);
    std::_Exit(static_cast<int>(exit_code));
}

std::string CurrentExceptionLine() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) {
        return CxxFailureLine("std::terminate", "called without an active exception");
    }
    const std::string kind = Demangle(type->name());
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& error) {
        return CxxFailureLine(kind, error.what());
    } catch (...) {
        return CxxFailureLine(kind, "(not derived from std::exception, no message)");
    }
}

[[noreturn]] void OnTerminate() {
    ClaimTheReport();
    // Skips this handler and std::terminate; the throw site follows.
    std::vector<std::string> report = DescribeTrace(CaptureStack(1), false);
    report.push_back(CurrentExceptionLine());
    ReportAndEnd(report, kTerminateExitCode);
}

struct StructuredFailure {
    EXCEPTION_RECORD record;
    CONTEXT context;
};

// Static rather than on the failing thread's stack, which may be all but used up.
StructuredFailure g_structured_failure;

DWORD WINAPI ReportStructuredFailure(void* data) {
    const auto& failure = *static_cast<const StructuredFailure*>(data);
    const EXCEPTION_RECORD& record = failure.record;
    std::optional<std::uint64_t> operation;
    std::optional<std::uint64_t> address;
    if (record.NumberParameters >= 2) {
        operation = record.ExceptionInformation[0];
        address = record.ExceptionInformation[1];
    }
    std::vector<std::string> report = DescribeTrace(UnwindFrom(failure.context), true);
    report.push_back(
        StructuredFailureLine(record.ExceptionCode, operation, address,
                              reinterpret_cast<std::uint64_t>(record.ExceptionAddress)));
    ReportAndEnd(report, record.ExceptionCode);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode == kGccThrow &&
        (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0) {
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    ClaimTheReport();
    g_structured_failure.record = record;
    g_structured_failure.context = *pointers->ContextRecord;
    // After a stack overflow this thread has only a few kilobytes left: too little for symbol
    // look-ups. A fresh thread with a stack of its own writes the report, reading the failed
    // thread's stack from the saved context.
    const HANDLE reporter =
        CreateThread(nullptr, 1 << 20, ReportStructuredFailure, &g_structured_failure, 0, nullptr);
    if (reporter != nullptr) {
        WaitForSingleObject(reporter, INFINITE);
    } else {
        ReportStructuredFailure(&g_structured_failure);
    }
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallErrorLogHook(const Info& info) {
    g_name = info.name;
    g_log_path = ToWide(ErrorLogPath(info.here, info.basename));
    // No "program has stopped working" box from the system, nor its error box for a missing
    // disk: the hook's record replaces them.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // Room for the filter below when this thread's stack overflows: by default only the guard
    // page is left, too little even to hand the failure to another thread.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    std::set_terminate(OnTerminate);
    SetUnhandledExceptionFilter(OnUnhandledException);
}

}  // namespace shell
