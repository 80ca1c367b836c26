#pragma once

#include <array>
#include <cstdint>

namespace quendle {

// What the processor reports, as ProbeCpu leaves it: 26 words, the first ten flags 0 or 1.
struct CpuFeatureRecord {
    std::uint32_t HasCpuid;
    std::uint32_t HasTsc;
    std::uint32_t HasMmx;
    std::uint32_t HasPae;
    std::uint32_t HasSse;
    std::uint32_t HasSse2;
    std::uint32_t HasSse3;
    std::uint32_t HasSsse3;
    std::uint32_t HasSse41;
    std::uint32_t HasSse42;
    // Leaves 0x80000002..0x80000004: EAX, EBX, ECX, EDX of each, every register low byte first.
    char BrandText[48];
    // Always zero, so that the brand text always ends.
    std::uint32_t BrandEnd[4];
};
static_assert(sizeof(CpuFeatureRecord) == 26 * sizeof(std::uint32_t));

// Outcome of the ID-flag test. It only moves forward: untested, then absent, then present.
enum CpuidProbeState : std::uint32_t { CpuidUntested = 0, CpuidAbsent = 1, CpuidPresent = 2 };

struct CpuidRegisters {
    std::uint32_t Eax, Ebx, Ecx, Edx;
};

// Where ProbeCpu gets the ID-flag test and CPUID from. The machine's own is MachineCpuid();
// other sources feed register tables through Context.
struct CpuidSource {
    const void* Context;
    // Inverts bit 21 of EFLAGS and reads it back: true when it changed.
    bool (*FlipIdFlag)(const void* context);
    // Sub-leaf 0 where a leaf has sub-leaves.
    CpuidRegisters (*Cpuid)(const void* context, std::uint32_t leaf);
    // XGETBV: the extended control register, EDX in the high half. Only to be asked where
    // leaf 1 reports OSXSAVE; elsewhere the instruction faults.
    std::uint64_t (*Xgetbv)(const void* context, std::uint32_t index);
};

inline constexpr std::uint32_t CpuLineSize = 260;
// The CPU line of the header, as the driver shows it.
extern std::array<char, CpuLineSize> CpuLine;
inline constexpr char UpgradeText[] = "This is time for upgrade indeed, i386 or early i486 :)";

const CpuidSource& MachineCpuid();
// The process-wide state that ProbeCpu(record) and DescribeCpu(line) move.
CpuidProbeState CurrentCpuidState();

// Fills record from the machine, remembering the ID-flag test for the whole process.
void ProbeCpu(CpuFeatureRecord* record);
// The same over any source and a state of the caller's.
void ProbeCpu(CpuFeatureRecord* record, const CpuidSource& source, CpuidProbeState* state);

// Writes the CPU line into line (260 bytes). Result: CpuLevel in the low 16 bits, the
// formatted length in the high 16 bits; 0 without CPUID.
std::uint32_t DescribeCpu(char* line);
std::uint32_t DescribeCpu(char* line, const CpuidSource& source, CpuidProbeState* state);

// One space between words, none at either end; in place.
char* CollapseSpaces(char* text);

}  // namespace quendle

// The number of the extensions MMX, SSE, SSE2, SSE3, SSSE3, SSE4.1 and SSE4.2 that the
// processor reports (0..7), as DescribeCpu found it; the timing harness reads it.
extern "C" std::uint16_t CpuLevel;
