/*
 * Tests how a processor's CPUID answers become a feature record, a description line with a level,
 * and a set of usable instruction sets. FakeCpu stands in for the processor: it hands its register
 * table to the code under test through a CpuidSource and counts what is asked, so a test can also
 * show that something was not read. The probe state is passed in by pointer and outlives a single
 * probe, so the tests on made-up processors each use their own. The two ThisMachine tests run the
 * real instruction and the process-wide state, and work out their expectations from leaf 1
 * directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/Platform.h"
#include "platform/testdouble/TestDouble.h"
#include "sysinfo/CpuIdentification.h"
#include "sysinfo/CpuidInstruction.h"
#include "sysinfo/InstructionSets.h"

namespace {

using quendle::CpuFeatureRecord;
using quendle::CpuidProbeState;
using quendle::CpuidRegisters;
using quendle::CpuidSource;
using RecordWords = std::array<std::uint32_t, 26>;

// Feature flags of CPUID leaf 1: this line's are bits of EDX, those of the next line bits of ECX.
// Mixing the registers up would still compile, as both are plain words.
constexpr std::uint32_t Tsc = 1u << 4, Pae = 1u << 6, Mmx = 1u << 23, Sse = 1u << 25, Sse2 = 1u << 26;
constexpr std::uint32_t Sse3 = 1u << 0, Ssse3 = 1u << 9, Sse41 = 1u << 19, Sse42 = 1u << 20;
constexpr std::uint32_t AllEcx = Sse3 | Ssse3 | Sse41 | Sse42;

// A processor given as a register table; leaves not in it answer zeros.
struct FakeCpu {
    // The answer to the ID-flag test; false plays a processor without CPUID, whatever Leaves
    // holds.
    bool IdFlagToggles = true;
    std::map<std::uint32_t, CpuidRegisters> Leaves;
    std::uint64_t Xcr0 = 0;
    // The counters are mutable because the callbacks see the processor through a pointer to const,
    // and because the tables of cases below are const.
    mutable int IdFlagTests = 0;
    mutable int Queries = 0;
    mutable std::map<std::uint32_t, int> LeafQueries;
    mutable int XgetbvCalls = 0;

    CpuidSource Source() const {
        // The source keeps a pointer to this object, so the FakeCpu has to outlive it. The lambdas
        // capture nothing and get the processor back from their first argument.
        return {this,
                [](const void* c) {
                    const auto* cpu = static_cast<const FakeCpu*>(c);
                    ++cpu->IdFlagTests;
                    return cpu->IdFlagToggles;
                },
                [](const void* c, std::uint32_t leaf) {
                    const auto* cpu = static_cast<const FakeCpu*>(c);
                    ++cpu->Queries;
                    ++cpu->LeafQueries[leaf];
                    const auto found = cpu->Leaves.find(leaf);
                    return found == cpu->Leaves.end() ? CpuidRegisters{} : found->second;
                },
                [](const void* c, std::uint32_t index) {
                    const auto* cpu = static_cast<const FakeCpu*>(c);
                    ++cpu->XgetbvCalls;
                    return index == 0 ? cpu->Xcr0 : 0;
                }};
    }
};

// The first character goes into the low byte, as CPUID delivers text: "Genu" becomes 0x756E6547.
// Exactly four bytes are read, with no need of a terminator, and the unsigned char cast keeps a
// byte from 0x80 up from spreading its sign over the word.
std::uint32_t Pack(const char* four) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(four[i]);
    return v;
}

// A processor reporting highestBasic and highestExtended, leaf 1 as given and a brand text
// of up to 48 bytes (zero-padded).
FakeCpu MakeCpu(std::uint32_t highestBasic, std::uint32_t edx, std::uint32_t ecx, std::uint32_t ebx,
                std::uint32_t highestExtended = 0, const std::string& brand = "") {
    FakeCpu cpu;
    // Registers are listed as EAX, EBX, ECX, EDX, but the vendor text reads EBX, EDX, ECX, hence
    // the last two pieces look swapped.
    cpu.Leaves[0] = {highestBasic, Pack("Genu"), Pack("ntel"), Pack("ineI")};
    // Filled in even when highestBasic is 0, so that a probe which ignores the limit would show
    // flags it must not use.
    cpu.Leaves[1] = {0x000306A9, ebx, ecx, edx};
    cpu.Leaves[0x80000000u] = {highestExtended, 0, 0, 0};
    char text[48] = {};
    // A brand of 48 bytes leaves no terminator in text; that is fine because Pack takes bytes by
    // position.
    std::memcpy(text, brand.data(), brand.size() < 48 ? brand.size() : 48);
    // Each of the leaves 0x80000002 to 0x80000004 carries 16 bytes of the brand. They are present
    // whatever highestExtended says, which lets the cases prove that the limit is obeyed.
    for (std::uint32_t i = 0; i < 3; ++i)
        cpu.Leaves[0x80000002u + i] = {Pack(text + 16 * i), Pack(text + 16 * i + 4), Pack(text + 16 * i + 8),
                                       Pack(text + 16 * i + 12)};
    return cpu;
}

// Places the logical processor count in bits 16 to 23 of leaf 1 EBX: Cores(8) is 0x00080000.
constexpr std::uint32_t Cores(std::uint32_t n) { return n << 16; }

struct DescribeCase {
    const char* Label;
    FakeCpu Cpu;
    std::string Line;       // as formatted
    // How many of the seven flags from MMX to SSE4.2 are set, 0 to 7; TSC and PAE do not count.
    std::uint32_t Level;
    std::string Collapsed;  // empty: the same as Line
};

const std::string Upgrade = quendle::UpgradeText;

TEST(DescribeCpu, LinesAndLevelsByRegisterSet) {
    const std::string brand = "   Intel(R)  Core(TM)   i5-2400 CPU @ 3.10GHz";
    // In the rows without a brand the name follows how many of TSC, MMX and PAE are set: one gives
    // Pentium, two Pentium with MMX Technology, three Pentium II, and SSE on top of all three
    // Pentium III. So TSC with PAE gets the MMX name although its level is 0. The brand replaces
    // the name only with SSE2 and a highest extended leaf of at least 4 in the low 31 bits. The
    // last word comes from the level, a count, which is why MMX, SSE and SSE3 read as SSE2.
    const DescribeCase cases[] = {
        {"highest basic leaf 0: flags of leaf 1 are not read, the count is",
         MakeCpu(0, Tsc | Mmx | Pae | Sse | Sse2, AllEcx, Cores(2)),
         "Old-good 80486 with 2 logical core(s) with " + Upgrade, 0, ""},
        {"time-stamp counter alone", MakeCpu(1, Tsc, 0, Cores(1)), "Pentium with 1 logical core(s) with " + Upgrade, 0, ""},
        {"TSC and MMX without PAE", MakeCpu(1, Tsc | Mmx, 0, Cores(1)),
         "Pentium with MMX Technology with 1 logical core(s) with MMX", 1, ""},
        {"TSC and PAE without MMX", MakeCpu(1, Tsc | Pae, 0, Cores(1)),
         "Pentium with MMX Technology with 1 logical core(s) with " + Upgrade, 0, ""},
        {"all three without SSE", MakeCpu(1, Tsc | Mmx | Pae, 0, Cores(1)), "Pentium II with 1 logical core(s) with MMX",
         1, ""},
        {"all three with SSE but no SSE2: the brand text is not read",
         MakeCpu(2, Tsc | Mmx | Pae | Sse, 0, Cores(1), 0x80000008u, brand),
         "Pentium III with 1 logical core(s) with SSE1", 2, ""},
        {"SSE2 but highest extended leaf 0x80000003", MakeCpu(2, Tsc | Mmx | Pae | Sse | Sse2, 0, Cores(4), 0x80000003u, brand),
         "Pentium III with 4 logical core(s) with SSE2", 3, ""},
        {"only the low 31 bits of the highest extended leaf count",
         MakeCpu(2, Tsc | Mmx | Pae | Sse | Sse2, 0, Cores(4), 0x00000004u, "Brand"),
         "Brand with 4 logical core(s) with SSE2", 3, ""},
        {"brand with leading and inner runs of spaces, every extension",
         MakeCpu(0xD, Tsc | Mmx | Pae | Sse | Sse2, AllEcx, Cores(8), 0x80000008u, brand),
         "Intel(R)  Core(TM)   i5-2400 CPU @ 3.10GHz with 8 logical core(s) with SSE4.2", 7,
         "Intel(R) Core(TM) i5-2400 CPU @ 3.10GHz with 8 logical core(s) with SSE4.2"},
        {"brand whose first four bytes are zero falls back to the table",
         MakeCpu(2, Tsc | Mmx | Pae | Sse | Sse2, Sse3, Cores(2), 0x80000004u, std::string("\0\0\0\0Ghost", 9)),
         "Pentium III with 2 logical core(s) with SSE3", 4, ""},
        {"a count of 0 is shown as 1", MakeCpu(1, Tsc | Mmx, 0, 0), "Pentium with MMX Technology with 1 logical core(s) with MMX",
         1, ""},
        {"the count is bits 16 to 23 of EBX only", MakeCpu(1, Tsc | Mmx, 0, 0xFFFFFFFFu),
         "Pentium with MMX Technology with 255 logical core(s) with MMX", 1, ""},
        {"MMX, SSE and SSE3 without SSE2 count three flags", MakeCpu(1, Mmx | Sse, Sse3, Cores(1)),
         "Pentium with 1 logical core(s) with SSE2", 3, ""},
        {"SSSE3 and SSE4.1 without SSE4.2", MakeCpu(1, Mmx | Sse | Sse2, Sse3 | Ssse3 | Sse41, Cores(1)),
         "Pentium with 1 logical core(s) with SSE4.1", 6, ""},
    };
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.Label);
        testdouble::Reset();
        CpuidProbeState state = quendle::CpuidUntested;
        char line[quendle::CpuLineSize];
        // Filler instead of zeros: if DescribeCpu left out the terminator, the comparison would
        // run on into the '#' characters and fail.
        std::memset(line, '#', sizeof line);
        // The result packs two numbers, the line's length in the high half and the level in the
        // low half. "Pentium II with 1 logical core(s) with MMX" has 42 characters and level 1, so
        // it gives 0x002A0001.
        const std::uint32_t result = quendle::DescribeCpu(line, c.Cpu.Source(), &state);
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(result & 0xFFFF, c.Level);
        EXPECT_EQ(result >> 16, c.Line.size());  // the length before collapsing
        EXPECT_EQ(state, quendle::CpuidPresent);
        // Both sides are char pointers, so this compares addresses: the function works in place
        // and returns its argument. It has to follow the checks above, which need the line with
        // its spaces.
        EXPECT_EQ(quendle::CollapseSpaces(line), line);
        EXPECT_EQ(line, c.Collapsed.empty() ? c.Line : c.Collapsed);
        EXPECT_EQ(testdouble::RowText(0).find_first_not_of(' '), std::string::npos);  // nothing written
    }
}

TEST(DescribeCpu, WithoutCpuidWritesTheUpgradeTextAtTheCursor) {
    testdouble::Reset();
    const platform::HANDLE out = platform::GetStdHandle(platform::STD_OUTPUT_HANDLE);
    platform::SetConsoleCursorPosition(out, {0, 2});
    platform::SetConsoleTextAttribute(out, 0x1E);
    // The leaves describe a usable processor on purpose; only the failed ID-flag test may keep
    // them from being read.
    FakeCpu cpu = MakeCpu(1, Tsc | Mmx, 0, Cores(1));
    cpu.IdFlagToggles = false;
    CpuidProbeState state = quendle::CpuidUntested;
    // Old content shows that the line is really emptied and not just left alone.
    char line[quendle::CpuLineSize] = "left over";

    EXPECT_EQ(quendle::DescribeCpu(line, cpu.Source(), &state), 0u);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(state, quendle::CpuidAbsent);
    EXPECT_EQ(cpu.Queries, 0);
    const auto& console = testdouble::Get().Console;
    // The text fills columns 0 to 53. Reading 55 cells takes in the one after it, which must still
    // be blank, and the cursor must rest at column 54.
    EXPECT_EQ(testdouble::Text(0, 2, 55), Upgrade + " ");
    EXPECT_EQ(console.Cell(0, 2).Attributes, 0x1E);
    EXPECT_EQ(console.Cell(53, 2).Attributes, 0x1E);
    EXPECT_EQ(console.CursorPosition().X, 54);
    EXPECT_EQ(console.CursorPosition().Y, 2);
}

// The flags of leaf 1, one bit at a time, and the word each one sets.
TEST(ProbeCpu, EachFeatureBitSetsItsOwnWord) {
    struct Flag {
        bool InEcx;
        std::uint32_t Bit;
        int Word;
    };
    const Flag flags[] = {{false, Tsc, 1}, {false, Mmx, 2},  {false, Pae, 3},   {false, Sse, 4},   {false, Sse2, 5},
                          {true, Sse3, 6}, {true, Ssse3, 7}, {true, Sse41, 8}, {true, Sse42, 9}};
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.Word);
        // The register not under test is 0, and so is the highest extended leaf, which keeps the
        // brand words at zero even in the SSE2 case.
        const FakeCpu cpu = MakeCpu(1, f.InEcx ? 0 : f.Bit, f.InEcx ? f.Bit : 0, 0);
        CpuidProbeState state = quendle::CpuidUntested;
        // Left uninitialised: the loop below checks all 26 words, so ProbeCpu has to write each
        // one, the zeros too.
        CpuFeatureRecord record;
        quendle::ProbeCpu(&record, cpu.Source(), &state);
        // Views the record as words by position; bit_cast compiles only if the record is exactly
        // 26 * 4 = 104 bytes. Word 0 is 1 whenever CPUID is present. Moving a field of the record
        // means changing the numbers in the table above.
        const auto words = std::bit_cast<RecordWords>(record);
        for (int w = 0; w < 26; ++w) EXPECT_EQ(words[w], w == 0 || w == f.Word ? 1u : 0u) << "word " << w;
    }
}

TEST(ProbeCpu, BrandTextTakesEachRegisterLowByteFirstAndStaysTerminated) {
    const std::string brand = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";  // all 48 bytes
    // SSE2 is set because the brand is not read without it. The first register then holds
    // 0x33323130, which must come out as "0123".
    const FakeCpu cpu = MakeCpu(1, Sse2, 0, 0, 0x80000004u, brand);
    CpuidProbeState state = quendle::CpuidPresent;
    CpuFeatureRecord record;
    // With every byte at 0xFF, a word that the probe fails to write cannot pass for a zero, above
    // all the ones that terminate the brand.
    std::memset(&record, 0xFF, sizeof record);
    quendle::ProbeCpu(&record, cpu.Source(), &state);
    EXPECT_EQ(std::string(record.BrandText, 48), brand);
    for (std::uint32_t word : record.BrandEnd) EXPECT_EQ(word, 0u);
    EXPECT_EQ(record.HasSse2, 1u);
    EXPECT_EQ(record.HasMmx, 0u);
}

TEST(ProbeCpu, StateMovesForwardOnlyAndIsNeverReset) {
    const FakeCpu full = MakeCpu(1, Tsc | Mmx | Pae, 0, 0);
    CpuFeatureRecord record;

    {  // a failed ID-flag test is final: later probes give a zero record without asking
        FakeCpu absent = full;
        absent.IdFlagToggles = false;
        CpuidProbeState state = quendle::CpuidUntested;
        quendle::ProbeCpu(&record, absent.Source(), &state);
        EXPECT_EQ(state, quendle::CpuidAbsent);
        // This processor would pass the test and report three flags; the zero record shows that
        // the state alone decides.
        quendle::ProbeCpu(&record, full.Source(), &state);
        EXPECT_EQ(state, quendle::CpuidAbsent);
        // These zero counts hold only while no earlier step has used full successfully; the second
        // block does, so the blocks cannot change places.
        EXPECT_EQ(full.IdFlagTests, 0);
        EXPECT_EQ(full.Queries, 0);
        EXPECT_EQ(std::bit_cast<RecordWords>(record), RecordWords{});
    }
    {  // a passed one is not repeated, but the leaves are read again
        CpuidProbeState state = quendle::CpuidUntested;
        quendle::ProbeCpu(&record, full.Source(), &state);
        EXPECT_EQ(state, quendle::CpuidPresent);
        EXPECT_EQ(full.IdFlagTests, 1);
        FakeCpu refusing = MakeCpu(1, Tsc, 0, 0);
        // Would turn the state to absent if the ID flag were tested again, so the state staying
        // present proves that the test is skipped.
        refusing.IdFlagToggles = false;
        quendle::ProbeCpu(&record, refusing.Source(), &state);
        EXPECT_EQ(state, quendle::CpuidPresent);
        EXPECT_EQ(refusing.IdFlagTests, 0);
        EXPECT_EQ(record.HasCpuid, 1u);
        EXPECT_EQ(record.HasTsc, 1u);
        EXPECT_EQ(record.HasMmx, 0u);  // the second processor's answer, not a leftover
    }
}

// Leaf 1 ECX bit 27, leaf 7 EBX bits, XCR0 bits.
constexpr std::uint32_t Osxsave = 1u << 27;
constexpr std::uint32_t Avx2 = 1u << 5, Avx512F = 1u << 16, Avx512Bw = 1u << 30;
constexpr std::uint64_t SseState = 1u << 1, AvxState = 1u << 2, OpmaskState = 1u << 5, ZmmHigh256 = 1u << 6,
                        HighZmm = 1u << 7;
// 1 | 2 | 4 = 0x07. AVX needs both the SSE and the AVX bit, as a YMM register is an XMM register
// plus its upper half.
constexpr std::uint64_t AvxXcr0 = 1 | SseState | AvxState;  // x87 too, as every system sets it
// 0x07 | 0x20 | 0x40 | 0x80 = 0xE7; each of the three added states is needed before AVX-512 may be
// used.
constexpr std::uint64_t Avx512Xcr0 = AvxXcr0 | OpmaskState | ZmmHigh256 | HighZmm;

// A processor of highest basic leaf highestBasic with leaf 1 EDX and ECX, leaf 7 EBX and XCR0.
FakeCpu MakeSimdCpu(std::uint32_t highestBasic, std::uint32_t edx, std::uint32_t ecx, std::uint32_t leaf7Ebx,
                    std::uint64_t xcr0) {
    FakeCpu cpu = MakeCpu(highestBasic, edx, ecx, 0);
    // Entered even when highestBasic is below 7, so that reading a leaf the processor does not
    // report would turn up sets the case does not expect.
    cpu.Leaves[7] = {0, leaf7Ebx, 0, 0};
    cpu.Xcr0 = xcr0;
    return cpu;
}

TEST(ProbeInstructionSets, ByRegisterTable) {
    using quendle::InstructionSet;
    using quendle::InstructionSetBits;
    constexpr InstructionSetBits None = quendle::BitOf(InstructionSet::None), M = quendle::BitOf(InstructionSet::Mmx),
                                 S2 = quendle::BitOf(InstructionSet::Sse2), S41 = quendle::BitOf(InstructionSet::Sse41),
                                 A2 = quendle::BitOf(InstructionSet::Avx2),
                                 A512 = quendle::BitOf(InstructionSet::Avx512Bw);
    constexpr std::uint32_t Leaf1Edx = Tsc | Mmx | Sse | Sse2, Leaf1Ecx = AllEcx | Osxsave;
    constexpr std::uint32_t AllLeaf7 = Avx2 | Avx512F | Avx512Bw;
    struct Case {
        const char* Label;
        FakeCpu Cpu;
        InstructionSetBits Expected;
        // Whether XGETBV may run at all: the cases expect it only with CPUID present, leaf 7
        // reported and OSXSAVE set.
        bool AsksXgetbv;
    };
    FakeCpu noCpuid = MakeSimdCpu(0xD, Leaf1Edx, Leaf1Ecx, AllLeaf7, Avx512Xcr0);
    noCpuid.IdFlagToggles = false;
    // Each set has its own bit and its own conditions; they are no ladder. AVX-512BW without AVX2
    // keeps the first and lacks the second. Dropping one state from XCR0 removes just what needs
    // it: 0xE7 without HighZmm is 0x67, which still holds 0x07 and so keeps AVX2. None is expected
    // in every case, even without CPUID.
    const Case cases[] = {
        {"no CPUID: only what needs nothing", noCpuid, None, false},
        {"highest basic leaf 0", MakeSimdCpu(0, Leaf1Edx, Leaf1Ecx, AllLeaf7, Avx512Xcr0), None, false},
        {"MMX alone", MakeSimdCpu(1, Mmx, 0, 0, 0), None | M, false},
        {"SSE2 alone", MakeSimdCpu(1, Sse2, 0, 0, 0), None | S2, false},
        {"SSE4.1 alone", MakeSimdCpu(1, 0, Sse41, 0, 0), None | S41, false},
        {"every leaf 1 flag but the three", MakeSimdCpu(1, ~(Mmx | Sse2), ~(Sse41 | Osxsave), 0, 0), None, false},
        {"AVX2 with its state", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, Avx2, AvxXcr0), None | M | S2 | S41 | A2, true},
        {"AVX-512BW with its state", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, AllLeaf7, Avx512Xcr0),
         None | M | S2 | S41 | A2 | A512, true},
        {"every flag without OSXSAVE: XGETBV is not run", MakeSimdCpu(0xD, Leaf1Edx, AllEcx, AllLeaf7, Avx512Xcr0),
         None | M | S2 | S41, false},
        {"AVX2 without YMM state", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, Avx2, 1 | SseState), None | M | S2 | S41, true},
        {"AVX2 without XMM state", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, Avx2, 1 | AvxState), None | M | S2 | S41, true},
        {"AVX-512 with only the AVX state", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, AllLeaf7, AvxXcr0),
         None | M | S2 | S41 | A2, true},
        {"AVX-512 without the upper sixteen ZMM", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, AllLeaf7, Avx512Xcr0 & ~HighZmm),
         None | M | S2 | S41 | A2, true},
        {"AVX-512 without the opmasks", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, AllLeaf7, Avx512Xcr0 & ~OpmaskState),
         None | M | S2 | S41 | A2, true},
        {"AVX-512BW without AVX-512F", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, Avx2 | Avx512Bw, Avx512Xcr0),
         None | M | S2 | S41 | A2, true},
        {"AVX-512F without BW", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, Avx2 | Avx512F, Avx512Xcr0),
         None | M | S2 | S41 | A2, true},
        {"AVX-512BW without AVX2", MakeSimdCpu(7, Leaf1Edx, Leaf1Ecx, Avx512F | Avx512Bw, Avx512Xcr0),
         None | M | S2 | S41 | A512, true},
        {"leaf 7 missing: highest basic leaf 6", MakeSimdCpu(6, Leaf1Edx, Leaf1Ecx, AllLeaf7, Avx512Xcr0),
         None | M | S2 | S41, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(quendle::ProbeInstructionSets(c.Cpu.Source()), c.Expected);
        // The counter starts at 0 in each case's own processor, so this also fails if XGETBV runs
        // twice.
        EXPECT_EQ(c.Cpu.XgetbvCalls, c.AsksXgetbv ? 1 : 0);
        // Leaf 7 is read only from a processor that reports it.
        const auto leaf7 = c.Cpu.LeafQueries.find(7);
        if (leaf7 != c.Cpu.LeafQueries.end()) {
            EXPECT_GE(c.Cpu.Leaves.at(0).Eax, 7u);
        }
    }
}

// The machine's sets, probed before anything asks for them.
TEST(ProbeInstructionSets, ThisMachineAtStartUp) {
    EXPECT_EQ(quendle::UsableInstructionSets, quendle::ProbeInstructionSets(quendle::MachineCpuid()));
    EXPECT_TRUE(quendle::Has(quendle::UsableInstructionSets, quendle::InstructionSet::None));
    const CpuidRegisters leaf1 = quendle::ExecuteCpuid(1);
    // The raw flag is enough to compare with, since SSE2 is accepted without a look at XCR0; for
    // AVX2 the flag alone would not do.
    EXPECT_EQ(quendle::Has(quendle::UsableInstructionSets, quendle::InstructionSet::Sse2), (leaf1.Edx & Sse2) != 0);
    std::printf("usable here:");
    // Indexed by the numeric value of InstructionSet, so the names must keep the order of that
    // enumeration and the loop bound its size.
    const char* names[] = {"none", "MMX", "SSE2", "SSE4.1", "AVX2", "AVX-512BW"};
    for (unsigned set = 0; set < 6; ++set)
        if (quendle::Has(quendle::UsableInstructionSets, static_cast<quendle::InstructionSet>(set)))
            std::printf(" %s", names[set]);
    std::printf("\n");
}

TEST(CollapseSpaces, LeavesSingleSpacesBetweenWords) {
    // Tabs count as spaces, runs shrink to one space, and blanks at either end vanish: "  a\t\t b
    // " becomes "a b", and a text of blanks alone becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        {"  a\t\t b  ", "a b"}, {" \t  \t", ""},        {"", ""},           {"a", "a"},
        {"\tx", "x"},           {"x ", "x"},           {"a  b\tc", "a b c"}, {"one two", "one two"},
    };
    for (const auto& [input, expected] : cases) {
        // strcpy does not check the size, so an input of the table may have at most 31 characters.
        char text[32];
        std::strcpy(text, input.c_str());
        EXPECT_EQ(quendle::CollapseSpaces(text), text);
        EXPECT_EQ(text, expected) << "from \"" << input << "\"";
    }
}

// The machine this runs on, through the real instruction and the process-wide state.
TEST(DescribeCpu, ThisMachine) {
    testdouble::Reset();
    const CpuidRegisters leaf1 = quendle::ExecuteCpuid(1);
    // Counts the same seven flags as the level does, straight from the instruction and without the
    // code under test.
    const std::uint32_t level = ((leaf1.Edx & Mmx) != 0) + ((leaf1.Edx & Sse) != 0) + ((leaf1.Edx & Sse2) != 0) +
                                ((leaf1.Ecx & Sse3) != 0) + ((leaf1.Ecx & Ssse3) != 0) +
                                ((leaf1.Ecx & Sse41) != 0) + ((leaf1.Ecx & Sse42) != 0);
    // Bits 16 to 23 of EBX, so 0x00100800 gives 16. A count of 0 is raised to 1, as the
    // description line does.
    std::uint32_t cores = (leaf1.Ebx >> 16) & 0xFF;
    if (cores == 0) cores = 1;

    char line[quendle::CpuLineSize];
    // Without a source and a state it asks the real processor and uses the process-wide state,
    // which CurrentCpuidState then reports.
    const std::uint32_t result = quendle::DescribeCpu(line);
    EXPECT_EQ(quendle::CurrentCpuidState(), quendle::CpuidPresent);
    EXPECT_EQ(result & 0xFFFF, level);
    // Has to come before CollapseSpaces, which may shorten the line while the result keeps the old
    // length.
    EXPECT_EQ(result >> 16, std::strlen(line));
    quendle::CollapseSpaces(line);
    const std::string text = line;
    // The name before this part differs from machine to machine, so only the count and the words
    // around it are checked.
    EXPECT_NE(text.find(" with " + std::to_string(cores) + " logical core(s) with "), std::string::npos) << text;
    // Level 7 means that all seven flags are set, the one level whose closing words are tested
    // here.
    if (level == 7) {
        EXPECT_TRUE(text.ends_with("with SSE4.2")) << text;
    }
    std::printf("CPU line: %s\n", line);

    // Once present, always present: a second call neither tests again nor changes the level.
    EXPECT_EQ(quendle::DescribeCpu(line) & 0xFFFF, level);
    EXPECT_EQ(quendle::CurrentCpuidState(), quendle::CpuidPresent);
}

}  // namespace
