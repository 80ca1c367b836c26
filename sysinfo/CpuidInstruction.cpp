/*
 * Runs the few instructions that C++ cannot express: the ID-flag test, CPUID and XGETBV. On
 * processors other than x86 the flag test answers false and the other two give zeros, so callers
 * that test the flag first take the path without CPUID.
 */
#include "sysinfo/CpuidInstruction.h"

namespace quendle {

namespace {
constexpr std::uint32_t IdFlag = 1u << 21;
}

bool FlipMachineIdFlag() {
#if defined(__x86_64__)
    std::uint64_t before = 0, after = 0;
    // The pushes would land in the red zone below the stack pointer, where the compiler may
    // keep locals, so step over it first; lea leaves the flags alone.
    asm volatile(
        "lea -128(%%rsp), %%rsp\n\t"
        "pushfq\n\t"
        "popq %0\n\t"
        "movq %0, %1\n\t"
        "xorq %2, %1\n\t"
        "pushq %1\n\t"
        "popfq\n\t"
        "pushfq\n\t"
        "popq %1\n\t"
        "pushq %0\n\t"
        "popfq\n\t"
        "lea 128(%%rsp), %%rsp"
        : "=&r"(before), "=&r"(after)
        : "i"(IdFlag)
        : "cc");
    // Compares just the ID bit, since other flags may differ between the two readings.
    return ((before ^ after) & IdFlag) != 0;
#elif defined(__i386__)
    std::uint32_t before = 0, after = 0;
    // The 32-bit calling convention has no red zone, so the pushes need no step over it.
    asm volatile(
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl %2, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "pushl %0\n\t"
        "popfl"
        : "=&r"(before), "=&r"(after)
        : "i"(IdFlag)
        : "cc");
    return ((before ^ after) & IdFlag) != 0;
#else
    return false;
#endif
}

CpuidRegisters ExecuteCpuid(std::uint32_t leaf) {
    CpuidRegisters r{};
#if defined(__x86_64__) || defined(__i386__)
    // ECX is set to 0 because leaves with sub-leaves read it as their selector.
    asm volatile("cpuid" : "=a"(r.Eax), "=b"(r.Ebx), "=c"(r.Ecx), "=d"(r.Edx) : "a"(leaf), "c"(0u));
#else
    (void)leaf;
#endif
    return r;
}

std::uint64_t ExecuteXgetbv(std::uint32_t index) {
#if defined(__x86_64__) || defined(__i386__)
    std::uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
    // The instruction returns its result in two halves: high 1 and low 7 give 0x100000007.
    return (std::uint64_t{high} << 32) | low;
#else
    (void)index;
    return 0;
#endif
}

}  // namespace quendle
