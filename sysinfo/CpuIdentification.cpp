/*
 * Identifies the processor and writes a line with its name, logical core count and highest
 * instruction-set extension. ProbeCpu fills a feature record through a CpuidSource, and
 * DescribeCpu builds the line from that record and one more query. The short overloads use the
 * real instructions and share one state, so the ID-flag test runs at most once through them; the
 * long ones work on the caller's source and state.
 */
#include "sysinfo/CpuIdentification.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "sysinfo/CpuidInstruction.h"

namespace quendle {

std::array<char, CpuLineSize> CpuLine{};

namespace {

// Names by feature index, for processors that give no brand text. Index 4 is never chosen:
// it always gains at least HasMmx.
constexpr std::array<const char*, 7> CpuNameTable = {
    "", "Old-good 80486", "Pentium", "Pentium with MMX Technology", "Pentium Pro", "Pentium II",
    "Pentium III"};

// Indexed by the number of extensions found, not by a particular flag: MMX, SSE and SSE2 make 3,
// which is "SSE2".
constexpr std::array<const char*, 8> ExtensionTable = {
    UpgradeText, "MMX", "SSE1", "SSE2", "SSE3", "SSSE3", "SSE4.1", "SSE4.2"};

constexpr std::uint32_t UpgradeTextLength = sizeof UpgradeText - 1;
static_assert(UpgradeTextLength == 54);

constexpr std::uint32_t BrandFirstLeaf = 0x80000002u;
constexpr std::uint32_t ExtendedLeafBase = 0x80000000u;

std::uint32_t Bit(std::uint32_t value, int bit) { return (value >> bit) & 1u; }

// Low byte first on any host: 0x756E6547 is stored as "Genu".
void StoreRegister(char* to, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) to[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool MachineFlipIdFlag(const void*) { return FlipMachineIdFlag(); }
CpuidRegisters MachineQuery(const void*, std::uint32_t leaf) { return ExecuteCpuid(leaf); }
std::uint64_t MachineXgetbv(const void*, std::uint32_t index) { return ExecuteXgetbv(index); }

// The adapters above ignore their context, so a null one serves.
constexpr CpuidSource Machine{nullptr, MachineFlipIdFlag, MachineQuery, MachineXgetbv};

CpuidProbeState CpuidState = CpuidUntested;

// DescribeCpu's own record, apart from the line it writes.
CpuFeatureRecord DescribedFeatures;

}  // namespace

const CpuidSource& MachineCpuid() { return Machine; }

CpuidProbeState CurrentCpuidState() { return CpuidState; }

void ProbeCpu(CpuFeatureRecord* record) { ProbeCpu(record, Machine, &CpuidState); }

void ProbeCpu(CpuFeatureRecord* record, const CpuidSource& source, CpuidProbeState* state) {
    *record = {};
    if (*state == CpuidAbsent) return;
    if (*state == CpuidUntested) {
        *state = CpuidAbsent;
        if (!source.FlipIdFlag(source.Context)) return;
        *state = CpuidPresent;
    }
    record->HasCpuid = 1;

    // Without leaf 1 there are no flags to read; HasCpuid stays 1 and the rest stays zero.
    if (source.Cpuid(source.Context, 0).Eax == 0) return;

    const CpuidRegisters features = source.Cpuid(source.Context, 1);
    record->HasTsc = Bit(features.Edx, 4);
    record->HasMmx = Bit(features.Edx, 23);
    record->HasPae = Bit(features.Edx, 6);
    record->HasSse = Bit(features.Edx, 25);
    record->HasSse2 = Bit(features.Edx, 26);
    record->HasSse3 = Bit(features.Ecx, 0);
    record->HasSsse3 = Bit(features.Ecx, 9);
    record->HasSse41 = Bit(features.Ecx, 19);
    record->HasSse42 = Bit(features.Ecx, 20);

    // Only processors with SSE2 are asked for their brand text.
    if (record->HasSse2 == 0) return;
    // Dropping the top bit leaves the number of extended leaves: 0x80000008 becomes 8. The brand
    // text needs leaves up to 4.
    const std::uint32_t highestExtended = source.Cpuid(source.Context, ExtendedLeafBase).Eax & 0x7FFFFFFFu;
    if (highestExtended < 4) return;

    // Three leaves of 16 bytes fill the 48 exactly; the zero words behind them end the text.
    char* to = record->BrandText;
    for (std::uint32_t leaf = BrandFirstLeaf; leaf < BrandFirstLeaf + 3; ++leaf) {
        const CpuidRegisters r = source.Cpuid(source.Context, leaf);
        StoreRegister(to, r.Eax);
        StoreRegister(to + 4, r.Ebx);
        StoreRegister(to + 8, r.Ecx);
        StoreRegister(to + 12, r.Edx);
        to += 16;
    }
}

std::uint32_t DescribeCpu(char* line) { return DescribeCpu(line, Machine, &CpuidState); }

std::uint32_t DescribeCpu(char* line, const CpuidSource& source, CpuidProbeState* state) {
    // Static, and name below may point into it, so calls must not overlap.
    CpuFeatureRecord& f = DescribedFeatures;
    ProbeCpu(&f, source, state);

    if (f.HasCpuid == 0) {
        std::uint32_t written = 0;
        // Without CPUID the message goes straight to the console, and the caller gets an empty
        // line.
        platform::WriteFile(platform::GetStdHandle(platform::STD_OUTPUT_HANDLE), UpgradeText,
                            UpgradeTextLength, &written);
        line[0] = '\0';
        return 0;
    }

    const std::uint32_t level =
        f.HasMmx + f.HasSse + f.HasSse2 + f.HasSse3 + f.HasSsse3 + f.HasSse41 + f.HasSse42;

    const char* name = f.BrandText;
    if (f.BrandText[0] == 0 && f.BrandText[1] == 0 && f.BrandText[2] == 0 && f.BrandText[3] == 0) {
        // HasCpuid is 1 here, so the index starts at 1. All four flags make 4, then MMX makes it
        // 5, "Pentium II", and SSE 6, the last entry.
        std::uint32_t index = f.HasCpuid + f.HasTsc + f.HasMmx + f.HasPae;
        if (index >= 4) index += f.HasMmx + f.HasSse;
        name = CpuNameTable[index];
    }
    while (*name == ' ') ++name;

    // Bits 16 to 23 hold the count: 0x00100800 gives 16. A processor that reports 0 is taken to
    // have one.
    std::uint32_t count = (source.Cpuid(source.Context, 1).Ebx >> 16) & 0xFF;
    if (count == 0) count = 1;

    const int length =
        std::snprintf(line, CpuLineSize, "%s with %u logical core(s) with %s", name, count, ExtensionTable[level]);
    // A length of 60 at level 7 gives 60 * 65536 + 7 = 3932167. A formatting error counts as
    // length 0.
    return level + 65536u * static_cast<std::uint32_t>(length < 0 ? 0 : length);
}

// The write position never passes the read position, which is what makes working in place
// possible. A run of blanks at the end leaves one space, removed after the loop; text of blanks
// alone becomes empty.
char* CollapseSpaces(char* text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const char* from = text;
    while (blank(*from)) ++from;
    char* to = text;
    while (*from != '\0') {
        if (blank(*from)) {
            *to++ = ' ';
            while (blank(*from)) ++from;
        } else {
            *to++ = *from++;
        }
    }
    if (to != text && to[-1] == ' ') --to;
    *to = '\0';
    return text;
}

}  // namespace quendle

extern "C" {
std::uint16_t CpuLevel = 0;
}
