#pragma once
// Keeps many small texts in a few large blocks: one allocation per 64 KiB instead of one per
// text. A kept text never moves, so views of it stay valid for the arena's lifetime.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace configini {

class TextArena {
  public:
    std::string_view Keep(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        char* at = Allocate(text.size());
        text.copy(at, text.size());
        return {at, text.size()};
    }

    // Room for `size` characters, to be filled by the caller.
    char* Allocate(std::size_t size) {
        if (size > kBlockSize / 4) {
            // A large text gets a block of its own, so the current block's tail is not lost.
            large_.push_back(std::unique_ptr<char[]>(new char[size]));
            return large_.back().get();
        }
        if (blocks_.empty() || used_ + size > kBlockSize) {
            blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        used_ += size;
        return at;
    }

    // Forgets every text; views of them are no longer valid.
    void Clear() {
        if (blocks_.size() > 1) {
            blocks_.resize(1);  // the first block is used again
        }
        large_.clear();
        used_ = 0;
    }

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> large_;
    std::size_t used_ = 0;  // in the last block
};

}  // namespace configini
