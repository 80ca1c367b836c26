// The code of the timed slots (the harness's windows and the batches of the steady
// figure), one instance per slot, and the division of the net count. The rest of the
// harness is TimeRoutine (TimedEntries.h).
#include "AsmSupport.h"

        .bss
        .p2align 3
DATA_OBJECT(NetCycles)                  // t0 and t2 while timing, then the net count
        .zero   8
DATA_END(SYM(NetCycles))
DATA_OBJECT(LoopCount)
        .zero   4
DATA_END(SYM(LoopCount))
DATA_OBJECT(LoopCounter)
        .zero   4
DATA_END(SYM(LoopCounter))

#include "TimedWindows.h"

#if QUENDLE_ASM_X64
.macro CALL_WIDEN_BYTES_MMX
        LOAD_ADDRESS(SYM(ConversionTarget), %rdi)
        LOAD_ADDRESS(SYM(MainScreen)+4, %rsi)
        mov     $1800, %edx
        call    SYM(WidenBytesMmx)
.endm
#else
.macro CALL_WIDEN_BYTES_MMX
        pushl   $1800
        pushl   $SYM(MainScreen)+4
        pushl   $SYM(ConversionTarget)
        call    SYM(WidenBytesMmx)
        add     $12, %esp
.endm
#endif

.macro CALL_WIDEN_BYTES_SSE2
        call    SYM(WidenBytesSse2)
.endm

// The MMX routine leaves its state live; EMMS right after its last call, so the calls out
// of the timed code (the priority change) run with an empty x87 stack.
        SLOT_CODE SYM(MmxTimedWindows), SYM(MmxBatch), CALL_WIDEN_BYTES_MMX, emms
        SLOT_CODE SYM(Sse2TimedWindows), SYM(Sse2Batch), CALL_WIDEN_BYTES_SSE2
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
