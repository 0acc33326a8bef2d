#include "text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ordered_map.h"

namespace {

using configini::OrderedMap;
using configini::Text;

// Texts on both sides of the 15 bytes that fit inside a key, with bytes that a C string or a
// signed char would get wrong.
std::vector<std::string> Texts() {
    return {"",
            "a",
            std::string("nul\0inside", 10),
            "fifteen bytes..",
            "sixteen bytes...",
            "\x80\xff high bytes and a long tail of text",
            std::string(300, 'x')};
}

TEST(TextTest, KeepsEveryTextThroughCopiesAndMoves) {
    for (const std::string& text : Texts()) {
        SCOPED_TRACE(text.size());
        const Text key(text);
        EXPECT_EQ(key.View(), text);
        EXPECT_EQ(key.Str(), text);

        Text copy(key);
        EXPECT_EQ(copy.View(), text);
        if (text.size() > 15) {
            EXPECT_NE(copy.data(), key.data());  // a long key's copy has a block of its own
        }

        Text moved(std::move(copy));
        EXPECT_EQ(moved.View(), text);
        EXPECT_EQ(copy.View(), "");  // NOLINT: a moved-from key is empty

        Text assigned("something else entirely, long enough for the heap");
        assigned = key;
        EXPECT_EQ(assigned.View(), text);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.View(), text);
        const Text& same = assigned;
        assigned = same;
        EXPECT_EQ(assigned.View(), text);
        EXPECT_TRUE(assigned == key);
    }
}

TEST(TextTest, KeysThatDifferOnlyPastTheInlineLengthStayApart) {
    OrderedMap<int> map;
    const std::vector<std::string> texts = Texts();
    std::vector<std::string> names;
    for (const std::string& text : texts) {
        names.push_back(text);
        names.push_back(text + "!");
    }
    for (int round = 0; round < 2; ++round) {  // the second round only replaces values
        for (std::size_t i = 0; i < names.size(); ++i) {
            map.InsertOrAssign(names[i], static_cast<int>(i) + round * 100);
        }
    }
    ASSERT_EQ(map.Size(), names.size());
    std::size_t i = 0;
    for (const auto& [key, value] : map) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(key.View(), names[i]);
        EXPECT_EQ(value, static_cast<int>(i) + 100);
        ++i;
    }
    EXPECT_TRUE(map.Erase(names[5]));
    EXPECT_EQ(map.Find(names[5]), nullptr);
    ASSERT_NE(map.Find(names[6]), nullptr);
    EXPECT_EQ(*map.Find(names[6]), 106);
    OrderedMap<int> copy = map;
    EXPECT_TRUE(copy == map);
}

// The index keeps each position in one, two or four bytes by the size of its table; a map
// that grows, shrinks or is reserved across those sizes must find every key it holds and no
// other.
TEST(OrderedMapTest, FindsEveryKeyAcrossIndexWidths) {
    struct Case {
        const char* what;
        std::size_t size;
        bool reserve;
    };
    const Case cases[] = {
        {"linear only", 8, false},
        {"one-byte index, full", 128, false},
        {"two-byte index, just past one byte", 129, false},
        {"two-byte index, a position of 255", 256, false},
        {"two-byte index, reserved", 300, true},
        {"two-byte index, full", 32768, false},
        {"four-byte index, just past two bytes", 32769, false},
        {"four-byte index, a position of 65535", 65536, false},
        {"four-byte index, reserved", 70000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderedMap<std::size_t> map;
        if (c.reserve) {
            map.Reserve(c.size);
        }
        const auto name = [](std::size_t i) { return "option" + std::to_string(i); };
        for (std::size_t i = 0; i < c.size; ++i) {
            map.AppendNew(name(i), std::size_t{i});
        }
        ASSERT_EQ(map.Size(), c.size);
        for (std::size_t i = 0; i < c.size; ++i) {
            const std::size_t* found = map.Find(name(i));
            ASSERT_NE(found, nullptr) << name(i);
            ASSERT_EQ(*found, i);
        }
        EXPECT_EQ(map.Find(name(c.size)), nullptr);
        EXPECT_EQ(map.Find("option"), nullptr);

        // Back down below a narrower width: what is gone is gone, the rest is found.
        const std::size_t kept = c.size / 3;
        map.Truncate(kept);
        EXPECT_TRUE(map.Erase(name(0)));
        EXPECT_FALSE(map.Erase(name(kept)));
        map.InsertOrAssign(name(0), std::size_t{0});
        for (std::size_t i = 0; i < c.size; ++i) {
            const std::size_t* found = map.Find(name(i));
            if (i < kept) {
                ASSERT_NE(found, nullptr) << name(i);
                EXPECT_EQ(*found, i);
            } else {
                ASSERT_EQ(found, nullptr) << name(i);
            }
        }
        EXPECT_EQ(map.begin()->first.View(), kept > 1 ? name(1) : name(0));
    }
}

// Every piece that a pool hands out is aligned and its own: filling one never changes another,
// across block boundaries and for pieces too large to share a block.
TEST(BlockPoolTest, PiecesNeverOverlap) {
    struct Piece {
        std::size_t size;
        std::size_t alignment;
    };
    const Piece pattern[] = {{1, 1},          {7, 8},     {56, 8}, {5600, 8},      {100, 64},
                             {16 * 1024, 16}, {70000, 8}, {3, 2},  {300 * 1024, 8}};
    // Without a hint the blocks stay small; with one they are huge until the hint is used up.
    for (const std::size_t expected : {std::size_t{0}, 3 * configini::BlockPool::kHugeBlock}) {
        SCOPED_TRACE(expected);
        configini::BlockPool pool;
        pool.ExpectMore(expected);
        std::vector<std::pair<unsigned char*, std::size_t>> pieces;
        for (int round = 0; round < 40; ++round) {
            for (const Piece& piece : pattern) {
                auto* at = static_cast<unsigned char*>(pool.Allocate(piece.size, piece.alignment));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % piece.alignment, 0u);
                std::memset(at, static_cast<int>(pieces.size() % 251), piece.size);
                pieces.emplace_back(at, piece.size);
            }
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto [at, size] = pieces[i];
            const auto mark = static_cast<unsigned char>(i % 251);
            ASSERT_EQ(at[0], mark) << i;
            ASSERT_EQ(at[size - 1], mark) << i;
            ASSERT_EQ(at[size / 2], mark) << i;
        }
        std::size_t handed_out = 0;
        for (const auto& piece : pieces) {
            handed_out += piece.second;
        }
        EXPECT_EQ(pool.HandedOut(), handed_out);
    }
}

// The blocks of a pool that is gone serve the next pools of the same block sizes, so that a
// reload takes no fresh memory from the system; a block of another size is not handed out.
TEST(BlockPoolTest, BlocksOfAPoolThatIsGoneServeTheNextOne) {
    constexpr std::size_t kSize = 48 * 1024;
    void* first = configini::AllocateBlock(kSize);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x5A, kSize);
    configini::FreeBlock(first, kSize);
    void* other_size = configini::AllocateBlock(kSize + 4096);
    EXPECT_NE(other_size, first);
    void* again = configini::AllocateBlock(kSize);
    EXPECT_EQ(again, first);
    std::memset(again, 0, kSize);  // whole and writable
    configini::FreeBlock(again, kSize);
    configini::FreeBlock(other_size, kSize + 4096);
}

// Maps that a load fills take their entries from a shared pool of blocks, which goes back to
// the system with the last of them; a copy takes heap memory and must outlive the pool.
TEST(OrderedMapTest, PooledMapsKeepTheirEntriesUntilTheLastOneGoes) {
    using Map = OrderedMap<std::string>;
    const auto name = [](std::size_t i) { return "option" + std::to_string(i); };
    const auto value = [](std::size_t i) {
        return std::string(20 + i % 7, 'v') + std::to_string(i);
    };
    struct Case {
        const char* what;
        std::size_t maps;
        std::size_t entries;  // per map
    };
    const Case cases[] = {
        {"one small map", 1, 3},
        {"maps that fill several blocks", 50, 100},
        {"a map larger than any shared block", 2, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map copy;
        std::vector<Map> moved;
        {
            auto pool = std::make_shared<configini::BlockPool>();
            std::vector<Map> maps;
            for (std::size_t m = 0; m < c.maps; ++m) {
                Map& map = maps.emplace_back(pool);
                map.Reserve(c.entries / 2);  // grows past it: given-back room is not reused
                for (std::size_t i = 0; i < c.entries; ++i) {
                    map.AppendNew(name(i), value(i + m));
                }
                for (const auto& entry : map) {
                    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&entry) % alignof(Map::Entry), 0u);
                }
            }
            copy = maps.front();
            moved.push_back(std::move(maps.back()));
        }
        // The pool is still held by the moved map; the copy never needed it.
        ASSERT_EQ(moved.back().Size(), c.entries);
        for (std::size_t i = 0; i < c.entries; ++i) {
            ASSERT_NE(moved.back().Find(name(i)), nullptr);
            EXPECT_EQ(*moved.back().Find(name(i)), value(i + c.maps - 1));
        }
        moved.clear();  // the pool goes; the copy must not notice
        ASSERT_EQ(copy.Size(), c.entries);
        for (std::size_t i = 0; i < c.entries; ++i) {
            ASSERT_NE(copy.Find(name(i)), nullptr);
            EXPECT_EQ(*copy.Find(name(i)), value(i));
        }
        copy.InsertOrAssign("another", "value");
        EXPECT_EQ(*copy.Find("another"), "value");
    }
}

}  // namespace
