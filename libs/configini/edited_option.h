#pragma once
// Where the option that an edit changes stands while the INI reader walks a text: the section
// the reader is in, and whether an option it hands on is the edited one. DEFAULT's options come
// with the reader's own flag, since DEFAULT may be opened more than once.

#include <string>
#include <string_view>

#include "ini_reader.h"

namespace configini {

class EditedOption {
  public:
    // `section` exactly, "DEFAULT" for DEFAULT; `option` in any case.
    EditedOption(std::string_view section, std::string_view option)
        : section_(section), option_(LowerOptionName(option)), in_default_(section == "DEFAULT") {}

    // The reader has entered section `name`.
    void Enter(std::string_view name) {
        in_section_ = !in_default_ && name == section_;
        section_found_ = section_found_ || in_section_;
    }
    // The reader has left the section it was in.
    void Leave() { in_section_ = false; }

    // Option `name` (as the reader hands it on, lower-cased) is the edited one.
    bool Is(std::string_view name, bool in_default) const {
        return (in_default ? in_default_ : in_section_) && name == option_;
    }

    const std::string& section() const { return section_; }
    bool InDefault() const { return in_default_; }
    // In the edited option's section now; never for an option of DEFAULT.
    bool InSection() const { return in_section_; }
    // A section other than DEFAULT, which may be opened more than once, has been entered.
    bool SectionFound() const { return section_found_; }

  private:
    std::string section_;
    std::string option_;
    bool in_default_;
    bool in_section_ = false;
    bool section_found_ = false;
};

}  // namespace configini
