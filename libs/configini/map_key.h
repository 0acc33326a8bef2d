#pragma once
// The key of an OrderedMap entry: text in 16 bytes, half of what an std::string takes.
//
// A key of up to 15 bytes, nearly every option and section name, is kept inside the record;
// a longer one in a heap block of its own. A large section is mostly its entries, so the
// smaller record is a smaller registry and fewer pages touched while a file loads.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace configini {

class MapKey {
  public:
    MapKey() { bytes_[kLast] = 0; }
    explicit MapKey(std::string_view text) { Assign(text); }
    MapKey(const MapKey& other) { Assign(other.View()); }
    MapKey(MapKey&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[kLast] = 0;  // the heap block, if any, is ours now
    }
    MapKey& operator=(const MapKey& other) {
        if (this != &other) {
            *this = MapKey(other);
        }
        return *this;
    }
    MapKey& operator=(MapKey&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.bytes_[kLast] = 0;
        }
        return *this;
    }
    ~MapKey() { Release(); }

    std::string_view View() const {
        if (IsLong()) {
            return {LongData(), LongSize()};
        }
        return {bytes_, static_cast<std::size_t>(bytes_[kLast])};
    }
    operator std::string_view() const { return View(); }  // NOLINT: implicit by design
    std::string Text() const { return std::string(View()); }
    std::size_t size() const { return View().size(); }
    const char* data() const { return View().data(); }

    friend bool operator==(const MapKey& a, const MapKey& b) { return a.View() == b.View(); }
    friend bool operator==(const MapKey& a, std::string_view b) { return a.View() == b; }

  private:
    static constexpr std::size_t kLast = 15;
    // The last byte: the length of an inline text (0..15), or kLongMark when the first bytes
    // hold a heap block's address and the next four its length.
    static constexpr char kLongMark = static_cast<char>(0x80);
    static constexpr std::size_t kSizeAt = sizeof(char*);

    bool IsLong() const { return bytes_[kLast] == kLongMark; }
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

    void Assign(std::string_view text) {
        if (text.size() <= kLast) {
            std::memcpy(bytes_, text.data(), text.size());
            bytes_[kLast] = static_cast<char>(text.size());
            return;
        }
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        const auto size = static_cast<std::uint32_t>(text.size());
        std::memcpy(bytes_, &data, sizeof data);
        std::memcpy(bytes_ + kSizeAt, &size, sizeof size);
        bytes_[kLast] = kLongMark;
    }

    void Release() {
        if (IsLong()) {
            delete[] LongData();
        }
        bytes_[kLast] = 0;
    }

    char bytes_[16];
};

static_assert(sizeof(MapKey) == 16);

}  // namespace configini
