#pragma once
// Text in 16 bytes, half of what an std::string takes: option and section names, and the texts
// of values.
//
// A text of up to 15 bytes, nearly every name and most values, is kept inside the record; a
// longer one in a block of its own on the heap, or in the block pool of the load that made it
// (block_pool.h), which then gives the memory back, not the text. A large file is mostly its
// entries, so the smaller record is a smaller registry and fewer pages touched while it loads.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "block_pool.h"

namespace configini {

class Text {
  public:
    Text() { bytes_[kLast] = 0; }
    Text(std::string_view text) { Assign(text, nullptr); }           // NOLINT: implicit by design
    Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT
    Text(const char* text) : Text(std::string_view(text)) {}         // NOLINT
    Text(const Text& other) { Assign(other.View(), nullptr); }
    Text(Text&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[kLast] = 0;  // a block, if any, is ours now
    }
    Text& operator=(const Text& other) {
        if (this != &other) {
            *this = Text(other);
        }
        return *this;
    }
    Text& operator=(Text&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.bytes_[kLast] = 0;
        }
        return *this;
    }
    ~Text() { Release(); }

    // A long text's bytes go into `pool` when there is one. A copy of the text always has its
    // own block, so only the registry's values ever point into a pool.
    static Text InPool(std::string_view text, BlockPool* pool) {
        Text made;
        made.Assign(text, pool);
        return made;
    }

    std::string_view View() const {
        if (IsLong()) {
            return {LongData(), LongSize()};
        }
        return {bytes_, static_cast<std::size_t>(bytes_[kLast])};
    }
    operator std::string_view() const { return View(); }  // NOLINT: implicit by design
    std::string Str() const { return std::string(View()); }
    std::size_t size() const { return View().size(); }
    bool empty() const { return size() == 0; }
    const char* data() const { return View().data(); }

    friend bool operator==(const Text& a, const Text& b) { return a.View() == b.View(); }
    friend bool operator==(const Text& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const Text& a, const std::string& b) { return a.View() == b; }
    friend bool operator==(const Text& a, const char* b) { return a.View() == b; }

  private:
    static constexpr std::size_t kLast = 15;
    // The last byte: the length of an inline text (0..15), or a mark when the first bytes hold
    // the address of the text's block and the next four its length.
    static constexpr char kOwnBlock = static_cast<char>(0x80);
    static constexpr char kPoolBlock = static_cast<char>(0x81);
    static constexpr std::size_t kSizeAt = sizeof(char*);

    bool IsLong() const { return bytes_[kLast] == kOwnBlock || bytes_[kLast] == kPoolBlock; }
    char* LongData() const {
        char* data = nullptr;
        std::memcpy(&data, bytes_, sizeof data);
        return data;
    }
    std::uint32_t LongSize() const {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes_ + kSizeAt, sizeof size);
        return size;
    }

    void Assign(std::string_view text, BlockPool* pool) {
        if (text.size() <= kLast) {
            std::memcpy(bytes_, text.data(), text.size());
            bytes_[kLast] = static_cast<char>(text.size());
            return;
        }
        char* data =
            pool ? static_cast<char*>(pool->Allocate(text.size(), 1)) : new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        const auto size = static_cast<std::uint32_t>(text.size());
        std::memcpy(bytes_, &data, sizeof data);
        std::memcpy(bytes_ + kSizeAt, &size, sizeof size);
        bytes_[kLast] = pool ? kPoolBlock : kOwnBlock;
    }

    void Release() {
        if (bytes_[kLast] == kOwnBlock) {
            delete[] LongData();
        }
        bytes_[kLast] = 0;
    }

    char bytes_[16];
};

static_assert(sizeof(Text) == 16);

}  // namespace configini
