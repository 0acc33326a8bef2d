#pragma once
// Turns what the INI reader hears into a config's sections and values, the way load() stores
// them: each section's own options in file order, then the DEFAULT options that it lacks. A
// literal that fails ends the building but leaves the options before it in place.
//
// It turns each option into its value while the file is read, so that neither the file nor its
// text is kept beside the values. load() feeds it from the file, LoadText from bytes in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "block_pool.h"
#include "configini.h"
#include "ini_reader.h"

namespace configini {

// The first option whose literal failed.
struct OptionFailure {
    std::string option;
    std::string section;
    std::string description;
};

class SectionsBuilder final : public IniHandler {
  public:
    void OnSection(std::string_view section) override;
    void OnOption(std::string_view option, std::string_view raw, bool in_default) override;
    void OnEnd() override;

    // So far `read` bytes of the file's `size` (counted after decoding, so perhaps more):
    // the pool expects as much more per byte as it took so far, and a large file's pool then
    // takes huge blocks while plenty is still to come.
    void Progress(std::uint64_t read, std::uint64_t size);

    // After the reader has finished without fault: adds the DEFAULT options to the sections and
    // tells the first failing literal, if any. Take the sections afterwards, failure or not.
    std::optional<OptionFailure> Complete();
    SectionMap Take() { return std::move(sections_); }

  private:
    void StoreCurrent();

    // Every section's entries, and the long texts and items of their values, taken in a few
    // large blocks rather than one heap block each. First, so that it outlasts every value
    // below that points into it.
    std::shared_ptr<BlockPool> pool_ = std::make_shared<BlockPool>();
    SectionMap sections_;
    bool in_section_ = false;
    std::string_view current_section_;  // a view into the reader's storage
    // The current section's values so far; the same vector serves every section.
    std::vector<std::pair<std::string_view, SettingValue>> current_options_;
    std::vector<std::pair<std::string, std::string>> defaults_;  // name, raw text
    std::optional<OptionFailure> failure_;
    std::size_t own_failure_at_ = 0;  // the section whose own option failed, with failure_
};

}  // namespace configini
