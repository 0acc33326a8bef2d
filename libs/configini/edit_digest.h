#pragma once
// What the INI reader makes of a file, apart from one option, in two numbers: a digest of every
// section's name and every other option's name and raw text, in order, and one of the DEFAULT
// section's. An edit of that option must leave both as they were, and the option's own raw text
// must be the new literal: then every value but that one loads as before. Reading a file this
// way costs a fraction of loading it, which parses every value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edited_option.h"
#include "ini_reader.h"

namespace configini {

class EditDigest final : public IniHandler {
  public:
    // `option` in any case.
    EditDigest(std::string_view section, std::string_view option);

    void OnSection(std::string_view name) override;
    void OnOption(std::string_view name, std::string_view value, bool in_default) override;
    void OnEnd() override;

    bool SameReadingAs(const EditDigest& other) const {
        return sections_ == other.sections_ && defaults_ == other.defaults_;
    }
    // The option's raw text, when the file has it.
    const std::optional<std::string>& Option() const { return option_value_; }
    // The DEFAULT options other than the edited one, name and raw text, in file order.
    const std::vector<std::pair<std::string, std::string>>& Defaults() const {
        return other_defaults_;
    }

  private:
    void CloseSection();

    EditedOption edited_;
    std::uint64_t sections_ = 0;
    std::uint64_t defaults_ = 0;
    std::optional<std::string> option_value_;
    std::vector<std::pair<std::string, std::string>> other_defaults_;
};

}  // namespace configini
