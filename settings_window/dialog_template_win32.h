#pragma once
// A dialog's template built in memory (DLGTEMPLATEEX and its items), so that the window's layout
// sits in code beside the controls' ids instead of in a resource script. The layout is in dialog
// units and the font is "MS Shell Dlg 2" (DS_SHELLFONT): Windows sizes both by the system's
// dialog font and the monitor's scaling.

#include <windows.h>

#include <string_view>
#include <vector>

namespace settings_window {

// The predefined classes of user32, by their atoms.
enum class ControlClass : WORD { Button = 0x0080, Edit = 0x0081, Static = 0x0082 };

class DialogTemplate {
  public:
    DialogTemplate(std::wstring_view title, DWORD style, DWORD ex_style, short width,
                   short height);

    // Controls in Tab order. WS_CHILD | WS_VISIBLE are added.
    void Add(ControlClass control_class, std::wstring_view text, int id, DWORD style, short x,
             short y, short width, short height);

    // The template as CreateDialogIndirectParamW takes it; valid while this object lives and
    // gains no further control.
    const DLGTEMPLATE* Get();

  private:
    void Word(WORD value) { words_.push_back(value); }
    void Dword(DWORD value);
    void Text(std::wstring_view text);
    void AlignToDword();

    std::vector<WORD> words_;
    std::size_t count_at_ = 0;  // where cDlgItems stands
};

}  // namespace settings_window
