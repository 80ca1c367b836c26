// The harness's shared work variables, the empty batch and the division of the net
// count. Each routine's file instances the timed code of its slot (TIMED_SLOT); the rest
// of the harness is TimeRoutine (TimedEntries.h).
#include "platform/AsmSupport.h"

        .bss
        .p2align 3
DATA_OBJECT(NetCycles)                  // t0 and t2 while timing, then the net count
        .zero   8
DATA_END(SYM(NetCycles))
DATA_OBJECT(OverheadCycles)             // t1 - t0, across the measured loop
        .zero   8
DATA_END(SYM(OverheadCycles))
DATA_OBJECT(HarnessStack)               // the harness's stack pointer at its calls
        .zero   8
DATA_END(SYM(HarnessStack))
DATA_OBJECT(HarnessMxcsr)
        .zero   4
DATA_END(SYM(HarnessMxcsr))
DATA_OBJECT(HarnessX87)
        .zero   4
DATA_END(SYM(HarnessX87))
DATA_OBJECT(LoopCount)
        .zero   4
DATA_END(SYM(LoopCount))
DATA_OBJECT(LoopCounter)
        .zero   4
DATA_END(SYM(LoopCounter))

        .data
// Whether MXCSR exists: always on x86-64; on i686 set where the processor has SSE2.
DATA_OBJECT(MxcsrUsable)
#if QUENDLE_ASM_X64
        .byte   1
#else
        .byte   0
#endif
DATA_END(SYM(MxcsrUsable))

#include "TimedWindows.h"

// The counting loop alone, which the steady figure takes away.
        CALL_BATCH SYM(EmptyBatch), NO_CALL

        .text
// DivideNetCycles(net, loopCount): FINIT, which also ends any live MMX state, then
// net / loopCount on the x87 (64-bit significand, round to nearest, ties to even).
// A negative quotient gives 0 and one of 2^32 or more 4294967295.
FUNCTION(DivideNetCycles)
#if QUENDLE_ASM_X64
        mov     %rdi, -8(%rsp)
        mov     %esi, -12(%rsp)
        finit
        fildq   -8(%rsp)
        fidivl  -12(%rsp)
        fistpq  -8(%rsp)
        mov     -8(%rsp), %rax
        test    %rax, %rax
        js      1f
        mov     %rax, %rdx
        shr     $32, %rdx
        jnz     2f
        ret
#else
        finit
        fildq   4(%esp)
        fidivl  12(%esp)
        fistpq  4(%esp)                 // the argument slots are the callee's
        mov     4(%esp), %eax
        mov     8(%esp), %edx
        test    %edx, %edx
        js      1f
        jnz     2f
        ret
#endif
1:      xor     %eax, %eax
        ret
2:      mov     $0xFFFFFFFF, %eax
        ret
FUNCTION_END(SYM(DivideNetCycles))
