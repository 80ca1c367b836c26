// The timed windows of the cycle timing harness, one instance per timed slot, and the
// division of the net count. The rest of the harness is TimeRoutine (TimedEntries.h).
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

        .text

// Both windows are framed alike: RDTSC, keep the reading, store the counter, CPUID,
// the loop, CPUID, RDTSC. They differ only in the call inside the second loop, so
// subtracting the first leaves the calls. NetCycles = (t3 - t2) - (t1 - t0).
#if QUENDLE_ASM_X64

.macro SERIALISE
        xor     %eax, %eax
        cpuid
.endm

// The 64-bit counter in rax.
.macro READ_TSC
        rdtsc
        shl     $32, %rdx
        or      %rdx, %rax
.endm

.macro TIMED_WINDOWS call_routine
        push    %rbx                    // CPUID writes it
        push    %r12                    // the overhead
        push    %r13                    // the stack is 16-byte aligned for the calls
        SERIALISE
        READ_TSC                        // t0
        mov     %rax, MEMORY(SYM(NetCycles))
        movl    $10000, MEMORY(SYM(LoopCounter))
        SERIALISE
        .p2align 4
1:      decl    MEMORY(SYM(LoopCounter))
        jnz     1b
        SERIALISE
        READ_TSC                        // t1
        sub     MEMORY(SYM(NetCycles)), %rax
        mov     %rax, %r12
        SERIALISE
        READ_TSC                        // t2
        mov     %rax, MEMORY(SYM(NetCycles))
        movl    $10000, MEMORY(SYM(LoopCounter))
        SERIALISE
        .p2align 4
2:      \call_routine
        decl    MEMORY(SYM(LoopCounter))
        jnz     2b
        SERIALISE
        READ_TSC                        // t3
        sub     MEMORY(SYM(NetCycles)), %rax
        sub     %r12, %rax
        mov     %rax, MEMORY(SYM(NetCycles))
        pop     %r13
        pop     %r12
        pop     %rbx
        ret
.endm

.macro CALL_WIDEN_BYTES_MMX
        LOAD_ADDRESS(SYM(ConversionTarget), %rdi)
        LOAD_ADDRESS(SYM(MainScreen)+4, %rsi)
        mov     $1800, %edx
        call    SYM(WidenBytesMmx)
.endm

#else  // 32-bit cdecl

.macro SERIALISE
        xor     %eax, %eax
        cpuid
.endm

.macro TIMED_WINDOWS call_routine
        push    %ebx                    // CPUID writes it
        push    %esi                    // the overhead, low
        push    %edi                    // and high
        SERIALISE
        rdtsc                           // t0
        mov     %eax, SYM(NetCycles)
        mov     %edx, SYM(NetCycles)+4
        movl    $10000, SYM(LoopCounter)
        SERIALISE
        .p2align 4
1:      decl    SYM(LoopCounter)
        jnz     1b
        SERIALISE
        rdtsc                           // t1
        sub     SYM(NetCycles), %eax
        sbb     SYM(NetCycles)+4, %edx
        mov     %eax, %esi
        mov     %edx, %edi
        SERIALISE
        rdtsc                           // t2
        mov     %eax, SYM(NetCycles)
        mov     %edx, SYM(NetCycles)+4
        movl    $10000, SYM(LoopCounter)
        SERIALISE
        .p2align 4
2:      \call_routine
        decl    SYM(LoopCounter)
        jnz     2b
        SERIALISE
        rdtsc                           // t3
        sub     SYM(NetCycles), %eax
        sbb     SYM(NetCycles)+4, %edx
        sub     %esi, %eax
        sbb     %edi, %edx
        mov     %eax, SYM(NetCycles)
        mov     %edx, SYM(NetCycles)+4
        pop     %edi
        pop     %esi
        pop     %ebx
        ret
.endm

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

FUNCTION(MmxTimedWindows)
        TIMED_WINDOWS CALL_WIDEN_BYTES_MMX
FUNCTION_END(SYM(MmxTimedWindows))

FUNCTION(Sse2TimedWindows)
        TIMED_WINDOWS CALL_WIDEN_BYTES_SSE2
FUNCTION_END(SYM(Sse2TimedWindows))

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
