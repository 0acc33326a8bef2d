#include "edit_digest.h"

#include <cstring>

namespace configini {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 29);
}

// The text's length first, so that the boundaries between texts count too.
std::uint64_t MixText(std::uint64_t hash, std::string_view text) {
    hash = Mix(hash, text.size());
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        hash = Mix(hash, word);
    }
    std::uint64_t rest = 0;
    if (at < text.size()) {
        std::memcpy(&rest, text.data() + at, text.size() - at);
    }
    return Mix(hash, rest);
}

// Stands where the edited option is in the file, or will be: a section's last option when
// added. Neither a section nor an option mixes in a length this large.
constexpr std::uint64_t kEditedOption = ~std::uint64_t{0};
constexpr std::uint64_t kSection = ~std::uint64_t{1};

}  // namespace

EditDigest::EditDigest(std::string_view section, std::string_view option)
    : edited_(section, option) {}

void EditDigest::OnSection(std::string_view name) {
    CloseSection();
    sections_ = MixText(Mix(sections_, kSection), name);
    edited_.Enter(name);
}

void EditDigest::OnOption(std::string_view name, std::string_view value, bool in_default) {
    std::uint64_t& digest = in_default ? defaults_ : sections_;
    if (edited_.Is(name, in_default)) {
        digest = Mix(digest, kEditedOption);
        option_value_ = std::string(value);
        return;
    }
    digest = MixText(MixText(digest, name), value);
    if (in_default) {
        other_defaults_.emplace_back(name, value);
    }
}

void EditDigest::OnEnd() {
    CloseSection();
    if (edited_.InDefault()) {
        if (!option_value_) {
            defaults_ = Mix(defaults_, kEditedOption);
        }
    } else if (!edited_.SectionFound()) {
        // A section the file lacks is added at its end, the option its only one.
        sections_ = Mix(MixText(Mix(sections_, kSection), edited_.section()), kEditedOption);
    }
}

// An option the section lacks is added as its last one.
void EditDigest::CloseSection() {
    if (edited_.InSection() && !option_value_) {
        sections_ = Mix(sections_, kEditedOption);
    }
    edited_.Leave();
}

}  // namespace configini
