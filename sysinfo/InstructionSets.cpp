#include "sysinfo/InstructionSets.h"

namespace quendle {

namespace {

constexpr std::uint32_t Bit(int n) { return 1u << n; }

// Leaf 1.
constexpr std::uint32_t MmxEdx = Bit(23), Sse2Edx = Bit(26);
constexpr std::uint32_t Sse41Ecx = Bit(19), OsxsaveEcx = Bit(27);
// Leaf 7, sub-leaf 0.
constexpr std::uint32_t Avx2Ebx = Bit(5), Avx512FEbx = Bit(16), Avx512BwEbx = Bit(30);
constexpr std::uint32_t StructuredFeaturesLeaf = 7;
// XCR0: the register state the operating system saves and restores.
constexpr std::uint64_t XmmYmmState = Bit(1) | Bit(2);
constexpr std::uint64_t ZmmState = XmmYmmState | Bit(5) | Bit(6) | Bit(7);  // with opmasks

constexpr bool All(std::uint64_t value, std::uint64_t bits) { return (value & bits) == bits; }

}  // namespace

InstructionSetBits ProbeInstructionSets(const CpuidSource& source) {
    InstructionSetBits sets = BitOf(InstructionSet::None);
    if (!source.FlipIdFlag(source.Context)) return sets;
    const std::uint32_t highestBasic = source.Cpuid(source.Context, 0).Eax;
    if (highestBasic == 0) return sets;

    const CpuidRegisters leaf1 = source.Cpuid(source.Context, 1);
    if (All(leaf1.Edx, MmxEdx)) sets |= BitOf(InstructionSet::Mmx);
    if (All(leaf1.Edx, Sse2Edx)) sets |= BitOf(InstructionSet::Sse2);
    if (All(leaf1.Ecx, Sse41Ecx)) sets |= BitOf(InstructionSet::Sse41);

    // XGETBV exists only where the operating system has turned it on.
    if (!All(leaf1.Ecx, OsxsaveEcx) || highestBasic < StructuredFeaturesLeaf) return sets;
    const std::uint64_t xcr0 = source.Xgetbv(source.Context, 0);
    const std::uint32_t leaf7 = source.Cpuid(source.Context, StructuredFeaturesLeaf).Ebx;
    if (All(leaf7, Avx2Ebx) && All(xcr0, XmmYmmState)) sets |= BitOf(InstructionSet::Avx2);
    if (All(leaf7, Avx512FEbx | Avx512BwEbx) && All(xcr0, ZmmState)) sets |= BitOf(InstructionSet::Avx512Bw);
    return sets;
}

// Before main: the first ask, the expansion of the screens at start-up, finds it set.
InstructionSetBits UsableInstructionSets = ProbeInstructionSets(MachineCpuid());

}  // namespace quendle
