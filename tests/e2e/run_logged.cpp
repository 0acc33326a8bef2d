// Runs one test program of the kit with its output kept in a log file that only this program
// holds. Usage (from run-tests.cmd, in the kit folder):
//   run_logged.exe <log file> <program> [arguments]
// The program comes from this program's own folder and gets the rest of the command line as it
// stands. Its exit code is passed on; one that could not be started gives 1, with the reason in
// the log. The log ends with one line of this program's own, how long the program ran:
//   run_logged: 12.3 s, exit code 0
// which scripts/test reads back to show where the kit's time goes (and to keep the estimates
// that split the kit in two, tests/e2e/kit-times.txt, up to date).
//
// Why not cmd's "> log 2>&1": a program started with that hands the log's handle on, and under
// Wine a helper that the system starts on demand (the desktop's explorer.exe, started by the
// first window of the session) keeps it open long after the test program has ended, so the
// log could not be read when the program was counted. Here the program writes into a pipe
// instead; a helper holding the pipe's other end open holds nothing that is read later, and
// this program stops reading once the test program has ended and the pipe is empty.

#include <windows.h>

#include <string>

namespace {

// Where the third word of the command line starts: the rest goes to the program untouched.
const wchar_t* AfterTwoWords(const wchar_t* line) {
    for (int word = 0; word < 2; ++word) {
        while (*line == L' ' || *line == L'\t') {
            ++line;
        }
        bool quoted = false;
        for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
            if (*line == L'"') {
                quoted = !quoted;
            }
        }
    }
    while (*line == L' ' || *line == L'\t') {
        ++line;
    }
    return line;
}

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L'\\'));
}

void Write(HANDLE log, const std::string& text) {
    DWORD written = 0;
    WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Moves whatever the pipe holds now into the log. False once every writer has closed its end.
bool MoveAvailable(HANDLE pipe, HANDLE log) {
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        if (available == 0) {
            return true;
        }
        char buffer[16384];
        DWORD got = 0;
        const DWORD wanted = available < sizeof buffer ? available : sizeof buffer;
        if (!ReadFile(pipe, buffer, wanted, &got, nullptr)) {
            return false;
        }
        DWORD written = 0;
        WriteFile(log, buffer, got, &written, nullptr);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 1;
    }
    // Not inheritable: nothing that the program starts can hold the log.
    const HANDLE log = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        return 1;
    }

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE pipe = nullptr;
    HANDLE output = nullptr;
    const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
    if (!CreatePipe(&pipe, &output, &inheritable, 1 << 16) ||
        !SetHandleInformation(pipe, HANDLE_FLAG_INHERIT, 0)) {
        Write(log, "run_logged: no pipe for the output, error " + std::to_string(GetLastError()) +
                       "\r\n");
        CloseHandle(log);
        return 1;
    }

    const std::wstring program = OwnFolder() + L"\\" + argv[2];
    std::wstring command_line = AfterTwoWords(GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const ULONGLONG started_at = GetTickCount64();
    const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
    const DWORD start_error = GetLastError();
    // From here on only the program, and whatever it hands its output on to, holds the pipe.
    CloseHandle(output);
    if (input != INVALID_HANDLE_VALUE) {
        CloseHandle(input);
    }
    if (!started) {
        Write(log, "run_logged: the program could not be started, error " +
                       std::to_string(start_error) + "\r\n");
        CloseHandle(pipe);
        CloseHandle(log);
        return 1;
    }
    CloseHandle(process.hThread);

    // Polled rather than read until the pipe breaks: a helper that inherited the pipe would
    // keep it open after the program has ended.
    while (MoveAvailable(pipe, log) &&
           WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    }
    // Everything the program wrote is in the pipe once it has ended.
    MoveAvailable(pipe, log);
    WaitForSingleObject(process.hProcess, INFINITE);
    const ULONGLONG ran_ms = GetTickCount64() - started_at;
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(pipe);
    // On a line of its own even when the program's last line has no line end. The tally of
    // run-tests.cmd reads only GoogleTest's "[  PASSED  ]" and "[  FAILED  ]" lines.
    Write(log, "\r\nrun_logged: " + std::to_string(ran_ms / 1000) + "." +
                   std::to_string(ran_ms / 100 % 10) + " s, exit code " +
                   std::to_string(exit_code) + "\r\n");
    CloseHandle(log);
    return static_cast<int>(exit_code);
}
