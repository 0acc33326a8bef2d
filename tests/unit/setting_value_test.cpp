#include "setting_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "block_pool.h"
#include "literal_parser.h"

namespace configini {
namespace {

SettingValue Parse(std::string_view literal, BlockPool* pool) {
    auto parsed = ParseLiteral(literal, pool);
    if (const auto* error = std::get_if<LiteralError>(&parsed)) {
        ADD_FAILURE() << literal << ": " << error->description;
        return {};
    }
    return std::get<SettingValue>(std::move(parsed));
}

// Literals whose texts and items a load puts into its pool: texts on both sides of the 15
// bytes kept inline, items nested in each kind of container, and a large integer, which is
// always on the heap even inside pooled items.
const char* const kLiterals[] = {
    "'fifteen bytes..'",
    "'sixteen bytes...'",
    "'C:\\\\Games\\\\GW Launcher\\\\GW Launcher.exe'",
    "'\\u00e9 a text made by the full parser, long enough for a block'",
    "[1, 'a text long enough for a block', [True, None], ()]",
    "(1, 'two', 3.0, ('a nested tuple holding a long text',))",
    "{'a key long enough for a block': [1, 2], (1, 'k'): {'inner': 'a long inner value..'}}",
    "[18446744073709551616, -18446744073709551617]",
    "[]",
    "''",
};

// A value made in a pool reads the same as one made on the heap, and a copy of it takes its
// own memory: it stays whole after the pool is gone (under ASan, a copy that still pointed
// into the pool would fail here).
TEST(SettingValueTest, CopiesOfPooledValuesOutliveThePool) {
    for (const char* literal : kLiterals) {
        SCOPED_TRACE(literal);
        const SettingValue on_heap = Parse(literal, nullptr);
        SettingValue copy;
        SettingValue assigned = SettingValue("something else, long enough to have a block");
        {
            auto pool = std::make_shared<BlockPool>();
            const SettingValue pooled = Parse(literal, pool.get());
            EXPECT_EQ(pooled, on_heap);
            copy = pooled;
            assigned = pooled;
            const SettingValue constructed(pooled);
            EXPECT_EQ(constructed, on_heap);
        }
        EXPECT_EQ(copy, on_heap);
        EXPECT_EQ(assigned, on_heap);
    }
}

// Moving hands the memory over, wherever it lives; the moved-from value is empty of it, and
// overwriting or destroying either side frees nothing twice.
TEST(SettingValueTest, MovesHandOverTheirMemory) {
    auto pool = std::make_shared<BlockPool>();
    for (BlockPool* where : {static_cast<BlockPool*>(nullptr), pool.get()}) {
        for (const char* literal : kLiterals) {
            SCOPED_TRACE(literal);
            const SettingValue expected = Parse(literal, nullptr);
            SettingValue source = Parse(literal, where);
            SettingValue moved(std::move(source));
            EXPECT_EQ(moved, expected);
            SettingValue target = SettingValue(std::int64_t{7});
            target = std::move(moved);
            EXPECT_EQ(target, expected);
            target = std::move(target);  // NOLINT: self-move must leave it intact or empty
            source = Parse("'another long text that replaces the moved-from one'", where);
            EXPECT_EQ(*source.AsText(), "another long text that replaces the moved-from one");
        }
    }
}

// A literal that fails part-way has already made some of its items in the caller's pool; none
// of them may be left for a later parse to destroy after that pool is gone (ASan sees it).
TEST(SettingValueTest, AFailedParseLeavesNothingInAPoolBehind) {
    const char* const failing[] = {
        "[1, 'a long text in a list that then fails', 1+2j]",
        "({'a long key that is made first..': (18446744073709551616, 'x' * 2)",
        "[[['a long text three lists deep......'], 2], {1: 'another long text here'}",
    };
    for (const char* literal : failing) {
        SCOPED_TRACE(literal);
        {
            auto pool = std::make_shared<BlockPool>();
            EXPECT_TRUE(std::holds_alternative<LiteralError>(ParseLiteral(literal, pool.get())));
        }
        EXPECT_EQ(Parse("[1, ['a long text after the pool has gone']]", nullptr),
                  SettingValue(List{SettingValue(1), List{"a long text after the pool has gone"}}));
    }
}

TEST(TextTest, ComparesByContentWhereverItLives) {
    auto pool = std::make_shared<BlockPool>();
    const std::string texts[] = {"", "a", std::string(15, 'x'), std::string(16, 'x'),
                                 std::string("nul\0inside a long text", 22)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        const Text heap(text);
        const Text pooled = Text::InPool(text, pool.get());
        EXPECT_EQ(heap, pooled);
        EXPECT_EQ(pooled.View(), text);
        EXPECT_EQ(pooled.size(), text.size());
        EXPECT_FALSE(pooled == Text(text + "!"));
        const Text copy = pooled;
        if (text.size() > 15) {
            EXPECT_NE(copy.data(), pooled.data());  // a copy never shares the pool's bytes
        }
        EXPECT_EQ(copy, text);
    }
}

// A BigInt keeps sign and limbs through copies and moves; the default one is zero-free and
// positive, and values compare by number.
TEST(BigIntTest, KeepsItsPartsThroughCopiesAndMoves) {
    const BigInt big(true, {0, 0, 1});
    BigInt copy = big;
    EXPECT_EQ(copy, big);
    EXPECT_TRUE(copy.negative());
    EXPECT_EQ(copy.limbs(), (std::vector<std::uint32_t>{0, 0, 1}));
    BigInt moved = std::move(copy);
    EXPECT_EQ(moved, big);
    EXPECT_FALSE(BigInt(false, {0, 0, 1}) == big);
    EXPECT_FALSE(BigInt(true, {1, 0, 1}) == big);
    EXPECT_EQ(BigInt(), BigInt(false, {}));
    copy = moved;  // NOLINT: assigning to a moved-from one
    EXPECT_EQ(copy, big);
}

}  // namespace
}  // namespace configini
