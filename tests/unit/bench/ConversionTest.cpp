/*
 * Checks the routines that widen 7200 screen bytes into 14400 by putting a zero byte after each,
 * and NarrowCells, which goes back. The MMX routine is first tested against literal bytes; its
 * output then serves as the expected result for the others. Routines without parameters read the
 * MainScreen body and write ConversionTarget, so those tests refill that shared buffer before a
 * call and compare afterwards. The last test ties the slot table's sizes and code pointers to the
 * built machine code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/Conversion.h"
#include "bench/SlotCodes.h"
#include "screen/ImageForms.h"
#include "bench/SlotTable.h"
#include "bench/TimedEntries.h"
#include "platform/Types.h"
#include "screen/MainScreen.h"

// The routines of slots 3 to 7 over buffers of the caller's: the same loop as the timed
// routine, entered past its own two pointers (OVER_ENTRY).
extern "C" {
// None of these takes a count: they read 7200 bytes and write 14400, so both buffers must be that
// large. With C linkage the linker does not compare parameter lists, so a change to the assembly's
// arguments has to be repeated here by hand.
void WidenBytesSse2UnpackOver(void* destination, const void* source);
void WidenBytesSse41Over(void* destination, const void* source);
void WidenBytesAvx2Over(void* destination, const void* source);
void WidenBytesAvx512BwOver(void* destination, const void* source);
void WidenBytesX86Over(void* destination, const void* source);
}

namespace {

using Packed = std::array<std::uint8_t, 7200>;
using Cells = std::array<std::uint8_t, 14400>;

// Every byte value appears, in no simple order.
Packed TestSource() {
    Packed source{};
    // 149 is odd, so 256 consecutive values of i give 256 different bytes. The i / 256 term shifts
    // each later block by one, so a routine that reads from a block too early or too late gives
    // different bytes.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 149 + i / 256 + 7);
    return source;
}

Cells WidenedByMmx(const std::uint8_t* source) {
    Cells out{};
    // The count is in groups of four source bytes: 1800 groups are 7200 bytes in and 14400 out.
    WidenBytesMmx(out.data(), source, 1800);
    // MMX registers share the x87 register file, so the state must be emptied before
    // floating-point code runs again.
    EmptyMmxState();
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
        // The first 16 bytes stay zero because the scalar routine writes only the even ones; the
        // zeroes expected between them come from this buffer, not from the routine.
        std::fill(scalar.begin() + 16, scalar.end(), 0xEE);
        WidenBytesMmx(mmx.data(), c.source.data(), 2);
        EmptyMmxState();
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
    // A non-zero fill shows that the odd bytes are really written as 0 and not merely left alone.
    // The last 16 bytes are the guard.
    out.fill(0xCC);
    WidenBytesMmx(out.data(), source.data(), 1800);
    EmptyMmxState();
    for (std::size_t i = 0; i < 7200; ++i) {
        ASSERT_EQ(out[2 * i], source[i]) << i;
        ASSERT_EQ(out[2 * i + 1], 0) << i;
    }
    for (std::size_t i = 14400; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCC);
}

TEST(WidenBytes, Sse2MatchesMmxOverTheMainScreenBody) {
    // The body is reached by its offset, 4 bytes into MainScreen, and the assertion holds the
    // structure to that layout.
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
    // Odd bytes get a value that depends on their index, modulo 256: byte 1 holds 0x5B, byte 3
    // holds 0x5D. A routine that cleared or moved them would be noticed.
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
    // Each cell is two 16-bit words, of which only the low bytes are kept: 0x2541 and 0x801E
    // become 0x41 and 0x1E. A pack with unsigned saturation would instead turn 0x2541 into 0xFF
    // and 0xFFB3 into 0.
    cells[0] = {0x0041, 0x001F};
    cells[1] = {0x2541, 0x801E};  // a Unicode-ish character, attribute flags above the low 8
    cells[3599] = {0xFFB3, 0xFFFF};
    std::array<std::uint8_t, 7200> narrowed;
    narrowed.fill(0xCC);
    NarrowCells(narrowed.data(), cells.data());
    const std::uint8_t expected[] = {0x41, 0x1F, 0x41, 0x1E, 0, 0};
    for (std::size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(narrowed[i], expected[i]) << i;
    // Cell 3599 is the last one, so its two bytes land at 2 * 3599 = 7198 and 7199.
    EXPECT_EQ(narrowed[7198], 0xB3);
    EXPECT_EQ(narrowed[7199], 0xFF);
}

// The routines that read the MainScreen body, each with the instruction set it needs and
// its way into the same loop over other buffers.
struct BodyRoutine {
    const char* name;
    void (*routine)();
    void (*over)(void* destination, const void* source);
    quendle::InstructionSet needs;
};

const BodyRoutine BodyRoutines[] = {
    {"SSE2 unpack", WidenBytesSse2Unpack, WidenBytesSse2UnpackOver, quendle::InstructionSet::Sse2},
    {"SSE4.1", WidenBytesSse41, WidenBytesSse41Over, quendle::InstructionSet::Sse41},
    {"AVX2", WidenBytesAvx2, WidenBytesAvx2Over, quendle::InstructionSet::Avx2},
    {"AVX-512BW", WidenBytesAvx512Bw, WidenBytesAvx512BwOver, quendle::InstructionSet::Avx512Bw},
    {"x86 scalar", WidenBytesX86, WidenBytesX86Over, quendle::InstructionSet::None},
};

// Must be asked before either entry of a routine is called, since an instruction the processor
// lacks would end the whole test program.
bool Usable(const BodyRoutine& r) { return quendle::Has(quendle::UsableInstructionSets, r.needs); }

TEST(WidenBytes, EachRoutineOfTheBodyGivesTheReferenceWords) {
    const Packed before = [] { Packed p; std::memcpy(p.data(), MainScreen.Body.data(), p.size()); return p; }();
    const Cells expected = WidenedByMmx(MainScreen.Body.data());
    // The reference that the library itself supplies must agree with MMX first; otherwise the test
    // stops before any routine is judged.
    ASSERT_EQ(std::memcmp(quendle::ReferenceWidening().data(), expected.data(), expected.size()), 0);
    for (const BodyRoutine& r : BodyRoutines) {
        if (!Usable(r)) {
            // A skipped routine does not fail the test, so this line is the only sign that it went
            // unchecked.
            std::printf("%s: not usable on this machine, not run\n", r.name);
            continue;
        }
        // Refilled for each routine; otherwise the right words left by one would let the next pass
        // without writing anything.
        std::memset(ConversionTarget, 0xA5, sizeof ConversionTarget);
        r.routine();
        EXPECT_EQ(std::memcmp(ConversionTarget, expected.data(), expected.size()), 0) << r.name;
        EXPECT_EQ(std::memcmp(MainScreen.Body.data(), before.data(), before.size()), 0) << r.name << " changed the source";
    }
}

// Every byte value, in order and scattered, on the widest alignment any of them needs;
// guards on both sides of the destination.
TEST(WidenBytes, EachRoutineOfTheBodyWidensEveryByteValueAndWritesNoMore) {
    // 64 equals the alignment of the output array, so the destination at out + Guard is still on a
    // 64-byte boundary.
    constexpr std::size_t Guard = 64;
    struct Source {
        const char* name;
        Packed bytes;
    };
    Source sources[2] = {{"ascending", {}}, {"scattered", TestSource()}};
    for (std::size_t i = 0; i < 7200; ++i) sources[0].bytes[i] = static_cast<std::uint8_t>(i);
    alignas(64) static Packed source;
    alignas(64) static std::array<std::uint8_t, Guard + 14400 + Guard> out;
    for (const BodyRoutine& r : BodyRoutines) {
        if (!Usable(r)) continue;
        for (const Source& s : sources) {
            SCOPED_TRACE(std::string(r.name) + ", " + s.name);
            // The bytes inside a Source have no promised 64-byte alignment, so they are copied
            // into the aligned buffer first.
            source = s.bytes;
            out.fill(0xCC);
            r.over(out.data() + Guard, source.data());
            for (std::size_t i = 0; i < 7200; ++i) {
                ASSERT_EQ(out[Guard + 2 * i], source[i]) << "byte " << i;
                ASSERT_EQ(out[Guard + 2 * i + 1], 0) << "byte " << i;
            }
            for (std::size_t i = 0; i < Guard; ++i) {
                ASSERT_EQ(out[i], 0xCC) << "wrote before the destination";
                ASSERT_EQ(out[Guard + 14400 + i], 0xCC) << "wrote past the destination";
            }
        }
    }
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
    // The lengths differ by target, for example 25 bytes for MMX here and 34 in the other branch.
    // A change to a routine's instructions that alters its length needs new numbers in both
    // branches.
    constexpr std::uint32_t mmxBytes = 25, sse2Bytes = 48;
    constexpr std::uint32_t unpackBytes = 60, sse41Bytes = 65, avx2Bytes = 68, avx512Bytes = 45, x86Bytes = 37;
#else
    constexpr std::uint32_t mmxBytes = 34, sse2Bytes = 41;
    constexpr std::uint32_t unpackBytes = 53, sse41Bytes = 58, avx2Bytes = 61, avx512Bytes = 38, x86Bytes = 29;
#endif
    const auto code = [](auto* routine) { return reinterpret_cast<const void*>(routine); };
    const auto& t = quendle::SlotTable;
    // The table counts from zero, so t[0] is slot 1 and t[6] is slot 7.
    const Case cases[] = {
        {t[0], "Morvik / MMX", code(&WidenBytesMmx), WidenBytesMmxLayout.Size, mmxBytes},
        {t[1], "Dellan / SSE2", code(&WidenBytesSse2), WidenBytesSse2Layout.Size, sse2Bytes},
        {t[2], "Quendle / SSE2 unpack", code(&WidenBytesSse2Unpack), Sse2UnpackSlotCode.Layout->Size, unpackBytes},
        {t[3], "Quendle / SSE4.1", code(&WidenBytesSse41), Sse41SlotCode.Layout->Size, sse41Bytes},
        {t[4], "Quendle / AVX2", code(&WidenBytesAvx2), Avx2SlotCode.Layout->Size, avx2Bytes},
        {t[5], "Quendle / AVX-512BW", code(&WidenBytesAvx512Bw), Avx512BwSlotCode.Layout->Size, avx512Bytes},
        {t[6], "Quendle / x86 scalar", code(&WidenBytesX86), X86SlotCode.Layout->Size, x86Bytes},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.slot.Label, c.label);
        // Three sizes must agree: the table's, the layout's and the literal one. For MMX on x86-64
        // all are 25, and byte 24 must then be 0xC3, the near return.
        EXPECT_EQ(c.slot.ProcSize, c.size) << c.label;
        EXPECT_EQ(c.slot.Code->Routine, c.code) << c.label;
        EXPECT_EQ(c.size, c.asBuilt) << c.label;
        EXPECT_EQ(static_cast<const std::uint8_t*>(c.code)[c.size - 1], 0xC3) << c.label;
    }
}

}  // namespace
