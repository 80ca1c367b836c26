// What the processor reports about itself, asked without any identification beforehand.
#include "AsmSupport.h"

        .text
// The feature flags of CPUID leaf 1 (EDX), or 0 where there is no CPUID or no leaf 1.
FUNCTION(ReadFeatureFlags)
#if QUENDLE_ASM_X86
        // A processor has CPUID when software can flip the EFLAGS ID bit (bit 21).
        pushfl
        pop     %eax
        mov     %eax, %ecx
        xor     $0x200000, %eax
        push    %eax
        popfl
        pushfl
        pop     %eax
        push    %ecx                    // the caller's flags back
        popfl
        xor     %ecx, %eax
        and     $0x200000, %eax
        jz      2f
        push    %ebx
#else
        push    %rbx
#endif
        xor     %eax, %eax
        cpuid
        test    %eax, %eax
        jz      1f
        mov     $1, %eax
        cpuid
        mov     %edx, %eax
1:
#if QUENDLE_ASM_X86
        pop     %ebx
2:
#else
        pop     %rbx
#endif
        ret
FUNCTION_END(SYM(ReadFeatureFlags))

// EMMS: the x87 registers usable again after MMX code.
FUNCTION(ClearMmxState)
        emms
        ret
FUNCTION_END(SYM(ClearMmxState))
