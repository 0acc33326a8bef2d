#pragma once
// Whether a text loads, at a fraction of what loading it costs: the reader's rules and every
// literal's parse, as the load does them and in the same order, but no section or option map,
// no stored value and no memory pool. An edit of config.ini asks this of the file's text before
// it changes a byte.
//
// It only says "loads" where the load would succeed. Where a literal fails, which DEFAULT value
// a section lacks decides which option the load's message names, so that rare case is handed
// back to the full builder (sections_builder.h) for the exact message.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edited_option.h"
#include "ini_reader.h"

namespace configini {

class LoadCheck final : public IniHandler {
  public:
    // Also notes whether `section` (exactly, "DEFAULT" for DEFAULT) and its `option` (any case)
    // are in the text.
    LoadCheck(std::string_view section, std::string_view option);

    void OnSection(std::string_view name) override;
    void OnOption(std::string_view name, std::string_view value, bool in_default) override;

    // After the reader has finished without fault: true when every literal of the text parsed,
    // DEFAULT's too, so that the load succeeds. False says only "ask the builder".
    bool EveryLiteralParses() const;

    // A section other than DEFAULT, which may be opened more than once and never counts here.
    bool SectionFound() const { return edited_.SectionFound(); }
    bool OptionFound() const { return option_found_; }
    // The DEFAULT options other than the edited one, name and raw text, in file order.
    const std::vector<std::pair<std::string, std::string>>& Defaults() const {
        return other_defaults_;
    }

  private:
    EditedOption edited_;
    bool option_found_ = false;
    bool failed_ = false;
    std::vector<std::pair<std::string, std::string>> defaults_;
    std::vector<std::pair<std::string, std::string>> other_defaults_;
};

}  // namespace configini
