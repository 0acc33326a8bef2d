#include "module_path_win32.h"

namespace shell {

std::wstring ModulePathWide(HMODULE module) {
    // GetModuleFileNameW truncates silently when the buffer is short and then returns the
    // buffer's size, so grow until the result fits with room to spare (paths may exceed
    // MAX_PATH when long paths are enabled; the system's own limit is 32767).
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace shell
