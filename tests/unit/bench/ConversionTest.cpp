#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "bench/Conversion.h"
#include "bench/SlotTable.h"
#include "platform/Types.h"
#include "screen/MainScreen.h"

namespace {

using Packed = std::array<std::uint8_t, 7200>;
using Cells = std::array<std::uint8_t, 14400>;

// Every byte value appears, in no simple order.
Packed TestSource() {
    Packed source{};
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 149 + i / 256 + 7);
    return source;
}

Cells WidenedByMmx(const std::uint8_t* source) {
    Cells out{};
    WidenBytesMmx(out.data(), source, 1800);
    quendle::EmptyMmxState();
    return out;
}

struct WidenCase {
    std::array<std::uint8_t, 8> source;
    std::array<std::uint8_t, 16> widened;
};

constexpr WidenCase WidenCases[] = {
    // A cell 'A' in white on blue.
    {{0x41, 0x1F, 0x20, 0x1E, 0x00, 0x00, 0x01, 0x02},
     {0x41, 0, 0x1F, 0, 0x20, 0, 0x1E, 0, 0, 0, 0, 0, 0x01, 0, 0x02, 0}},
    // Zero extension, never sign extension.
    {{0x80, 0xFF, 0x7F, 0xC4, 0xB3, 0xDA, 0xFE, 0x81},
     {0x80, 0, 0xFF, 0, 0x7F, 0, 0xC4, 0, 0xB3, 0, 0xDA, 0, 0xFE, 0, 0x81, 0}},
};

TEST(WidenBytes, SmallCasesByMmxAndScalar) {
    for (const auto& c : WidenCases) {
        // Two groups, plus a guard after the destination.
        std::array<std::uint8_t, 20> mmx, scalar{};
        mmx.fill(0xEE);
        std::fill(scalar.begin() + 16, scalar.end(), 0xEE);
        WidenBytesMmx(mmx.data(), c.source.data(), 2);
        quendle::EmptyMmxState();
        WidenBytesScalar(scalar.data(), c.source.data(), 2);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(mmx[i], c.widened[i]) << "mmx byte " << i;
            EXPECT_EQ(scalar[i], c.widened[i]) << "scalar byte " << i;
        }
        for (std::size_t i = 16; i < 20; ++i) {
            EXPECT_EQ(mmx[i], 0xEE) << "mmx wrote past its count";
            EXPECT_EQ(scalar[i], 0xEE) << "scalar wrote past its count";
        }
    }
}

TEST(WidenBytes, WholeScreenMmxWritesEveryByteAndNoMore) {
    const Packed source = TestSource();
    std::array<std::uint8_t, 14400 + 16> out;
    out.fill(0xCC);
    WidenBytesMmx(out.data(), source.data(), 1800);
    quendle::EmptyMmxState();
    for (std::size_t i = 0; i < 7200; ++i) {
        ASSERT_EQ(out[2 * i], source[i]) << i;
        ASSERT_EQ(out[2 * i + 1], 0) << i;
    }
    for (std::size_t i = 14400; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCC);
}

TEST(WidenBytes, Sse2MatchesMmxOverTheMainScreenBody) {
    const auto* body = reinterpret_cast<const std::uint8_t*>(&MainScreen) + 4;
    ASSERT_EQ(body, MainScreen.Body.data());
    const Packed before = [&] { Packed p; std::memcpy(p.data(), body, p.size()); return p; }();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ConversionTarget) % 16, 0u);

    std::memset(ConversionTarget, 0xCC, sizeof ConversionTarget);
    WidenBytesSse2();
    const Cells expected = WidenedByMmx(body);
    EXPECT_EQ(std::memcmp(ConversionTarget, expected.data(), expected.size()), 0);
    EXPECT_EQ(std::memcmp(body, before.data(), before.size()), 0) << "the source was changed";
}

TEST(WidenBytes, ScalarEqualsMmxIntoZeroesAndKeepsOddBytes) {
    const Packed source = TestSource();
    const Cells mmx = WidenedByMmx(source.data());

    Cells zeroed{};
    WidenBytesScalar(zeroed.data(), source.data(), 1800);
    EXPECT_EQ(zeroed, mmx);

    Cells marked;
    for (std::size_t i = 0; i < marked.size(); ++i) marked[i] = static_cast<std::uint8_t>(i % 2 ? 0x5A + i : 0);
    WidenBytesScalar(marked.data(), source.data(), 1800);
    for (std::size_t i = 0; i < marked.size(); i += 2) {
        ASSERT_EQ(marked[i], mmx[i]) << i;
        ASSERT_EQ(marked[i + 1], static_cast<std::uint8_t>(0x5A + i + 1)) << i + 1;
    }
}

TEST(NarrowCells, GivesBackTheWidenedScreen) {
    const Packed source = TestSource();
    const Cells cells = WidenedByMmx(source.data());
    std::array<std::uint8_t, 7200 + 8> narrowed;
    narrowed.fill(0xCC);
    NarrowCells(narrowed.data(), cells.data());
    EXPECT_EQ(std::memcmp(narrowed.data(), source.data(), source.size()), 0);
    for (std::size_t i = 7200; i < narrowed.size(); ++i) EXPECT_EQ(narrowed[i], 0xCC);
}

TEST(NarrowCells, DropsTheHighBytesOfCharacterAndAttribute) {
    std::array<platform::CHAR_INFO, 3600> cells{};
    cells[0] = {0x0041, 0x001F};
    cells[1] = {0x2541, 0x801E};  // a Unicode-ish character, attribute flags above the low 8
    cells[3599] = {0xFFB3, 0xFFFF};
    std::array<std::uint8_t, 7200> narrowed;
    narrowed.fill(0xCC);
    NarrowCells(narrowed.data(), cells.data());
    const std::uint8_t expected[] = {0x41, 0x1F, 0x41, 0x1E, 0, 0};
    for (std::size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(narrowed[i], expected[i]) << i;
    EXPECT_EQ(narrowed[7198], 0xB3);
    EXPECT_EQ(narrowed[7199], 0xFF);
}

// The proc sizes are the assembled lengths: each routine's last byte is its RET.
TEST(ProcSize, IsTheLengthOfTheRoutineAsBuilt) {
    struct Case {
        const quendle::BenchSlot& slot;
        const char* label;
        const void* code;
        std::uint32_t size;
        std::uint32_t asBuilt;
    };
#if defined(__x86_64__)
    constexpr std::uint32_t mmxBytes = 25, sse2Bytes = 48;
#else
    constexpr std::uint32_t mmxBytes = 34, sse2Bytes = 41;
#endif
    const Case cases[] = {
        {quendle::SlotTable[0], "Morvik / MMX", reinterpret_cast<const void*>(&WidenBytesMmx), WidenBytesMmxLayout.Size, mmxBytes},
        {quendle::SlotTable[1], "Dellan / SSE2", reinterpret_cast<const void*>(&WidenBytesSse2), WidenBytesSse2Layout.Size, sse2Bytes},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.slot.Label, c.label);
        EXPECT_EQ(c.slot.ProcSize, c.size) << c.label;
        EXPECT_EQ(c.size, c.asBuilt) << c.label;
        EXPECT_EQ(static_cast<const std::uint8_t*>(c.code)[c.size - 1], 0xC3) << c.label;
    }
}

}  // namespace
