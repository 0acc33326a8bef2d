#include "settings_window/dialog_template_win32.h"

namespace settings_window {

DialogTemplate::DialogTemplate(std::wstring_view title, DWORD style, DWORD ex_style,
                               short width, short height) {
    Word(1);       // dlgVer
    Word(0xFFFF);  // signature: the extended form
    Dword(0);      // helpID
    Dword(ex_style);
    Dword(style | DS_SHELLFONT);
    count_at_ = words_.size();
    Word(0);  // cDlgItems, counted as controls are added
    Word(0);  // x, y: the system places the window
    Word(0);
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(title);
    // DS_SHELLFONT: point size, weight, italic and character set, then the face.
    Word(8);
    Word(FW_NORMAL);
    Word(MAKEWORD(FALSE, DEFAULT_CHARSET));
    Text(L"MS Shell Dlg 2");
}

void DialogTemplate::Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void DialogTemplate::Text(std::wstring_view text) {
    for (const wchar_t c : text) {
        Word(static_cast<WORD>(c));
    }
    Word(0);
}

// The template starts on a DWORD boundary (std::vector's storage does), so an even count of
// words is one.
void DialogTemplate::AlignToDword() {
    if (words_.size() % 2 != 0) {
        Word(0);
    }
}

void DialogTemplate::Add(ControlClass control_class, std::wstring_view text, int id, DWORD style,
                         short x, short y, short width, short height) {
    AlignToDword();
    Dword(0);  // helpID
    Dword(0);  // exStyle
    Dword(style | WS_CHILD | WS_VISIBLE);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Dword(static_cast<DWORD>(id));
    Word(0xFFFF);
    Word(static_cast<WORD>(control_class));
    Text(text);
    Word(0);  // no creation data
    ++words_[count_at_];
}

const DLGTEMPLATE* DialogTemplate::Get() {
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
}

}  // namespace settings_window
