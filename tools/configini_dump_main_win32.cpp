#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "configini_dump.h"
#include "wtf8.h"

// wmain, so that paths outside the ANSI code page arrive intact; they go on as WTF-8.
int wmain(int argc, wchar_t** argv) {
    // The output is UTF-8 JSON, one line per file: no "\r\n" translation.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(wtf8::FromUtf16(reinterpret_cast<const char16_t*>(argv[i])));
    }
    return tools::RunDumpTool(arguments, std::cout, std::cerr);
}
