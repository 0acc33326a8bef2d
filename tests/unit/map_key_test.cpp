#include "map_key.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ordered_map.h"

namespace {

using configini::MapKey;
using configini::OrderedMap;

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

TEST(MapKeyTest, KeepsEveryTextThroughCopiesAndMoves) {
    for (const std::string& text : Texts()) {
        SCOPED_TRACE(text.size());
        const MapKey key(text);
        EXPECT_EQ(key.View(), text);
        EXPECT_EQ(key.Text(), text);

        MapKey copy(key);
        EXPECT_EQ(copy.View(), text);
        if (text.size() > 15) {
            EXPECT_NE(copy.data(), key.data());  // a long key's copy has a block of its own
        }

        MapKey moved(std::move(copy));
        EXPECT_EQ(moved.View(), text);
        EXPECT_EQ(copy.View(), "");  // NOLINT: a moved-from key is empty

        MapKey assigned("something else entirely, long enough for the heap");
        assigned = key;
        EXPECT_EQ(assigned.View(), text);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.View(), text);
        const MapKey& same = assigned;
        assigned = same;
        EXPECT_EQ(assigned.View(), text);
        EXPECT_TRUE(assigned == key);
    }
}

TEST(MapKeyTest, KeysThatDifferOnlyPastTheInlineLengthStayApart) {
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

}  // namespace
