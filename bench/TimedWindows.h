// Assembly-only, after AsmSupport.h: the code every timed slot gets around its routine.
//   TIMED_WINDOWS fn, call, after[, overhead]   the two windows of one harness measurement
//   CALL_BATCH fn, call, after      fn(calls): the routine called `calls` times, untimed
//   TIMED_SLOT slot, routine, call, after   both, and the record the slot table reads
// `call` names a macro that calls the routine with its fixed arguments; `after` is what
// the routine's state needs once the loop is done (EMMS after MMX code), kept outside
// the timed cycles; `overhead` what the empty loop does instead of the call (nothing, or
// the part of `call` that is no call). fn is the symbol as the target spells it (SYM(name)).
// Nothing the loops need lives in a register across the call.
// Each loop starts a 64-byte line, and each function leaves a layout record fn##Layout
// of its loops' offsets for the placement test.

// The one loop of the harness and the batches: `body`, then the counter in memory down
// by one, until it is zero; on a 64-byte line of its own, its end at label##End. Every
// window and batch counts with this same code, so subtracting the empty one cancels it.
.macro COUNTED_LOOP label, body
        .p2align 6
\label:
        \body
        decl    MEMORY(SYM(LoopCounter))
        jnz     \label
\label\()End:
.endm

.macro NO_CALL
.endm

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

// Every register the convention has the callee keep, on the stack; the stack pointer
// (16-byte aligned for the calls), MXCSR and the x87 control word in memory, and all of
// them put back with the direction flag cleared on the way out: a routine that breaks the
// convention cannot take the harness's caller down with it. A call through a cell starts
// from that stack pointer again (USER_STACK).
.macro SAVE_CALLEE_SAVED
        push    %rbx
        push    %rbp
        push    %r12
        push    %r13
        push    %r14
        push    %r15
        sub     $8, %rsp
        mov     %rsp, MEMORY(SYM(HarnessStack))
        stmxcsr MEMORY(SYM(HarnessMxcsr))
        fnstcw  MEMORY(SYM(HarnessX87))
.endm

.macro RESTORE_CALLEE_SAVED
        mov     MEMORY(SYM(HarnessStack)), %rsp
        cld
        fnclex
        fldcw   MEMORY(SYM(HarnessX87))
        ldmxcsr MEMORY(SYM(HarnessMxcsr))
        add     $8, %rsp
        pop     %r15
        pop     %r14
        pop     %r13
        pop     %r12
        pop     %rbp
        pop     %rbx
.endm

.macro USER_STACK
        mov     MEMORY(SYM(HarnessStack)), %rsp
.endm

.macro TIMED_WINDOWS fn, call_routine, after_routine, overhead_body=NO_CALL
        .text
FUNCTION_AT(\fn)
        SAVE_CALLEE_SAVED
        SERIALISE
        READ_TSC                        // t0
        mov     %rax, MEMORY(SYM(NetCycles))
        movl    $10000, MEMORY(SYM(LoopCounter))
        SERIALISE
        COUNTED_LOOP \fn\()OverheadLoop, \overhead_body
        SERIALISE
        READ_TSC                        // t1
        sub     MEMORY(SYM(NetCycles)), %rax
        mov     %rax, MEMORY(SYM(OverheadCycles))
        SERIALISE
        READ_TSC                        // t2
        mov     %rax, MEMORY(SYM(NetCycles))
        movl    $10000, MEMORY(SYM(LoopCounter))
        SERIALISE
        COUNTED_LOOP \fn\()MeasuredLoop, \call_routine
        SERIALISE
        READ_TSC                        // t3
        sub     MEMORY(SYM(NetCycles)), %rax
        sub     MEMORY(SYM(OverheadCycles)), %rax
        mov     %rax, MEMORY(SYM(NetCycles))
        \after_routine
        RESTORE_CALLEE_SAVED
        ret
        FUNCTION_END(\fn)
        TIMED_WINDOWS_LAYOUT \fn
.endm

.macro CALL_BATCH fn, call_routine, after_routine
        .text
FUNCTION_AT(\fn)
        mov     %edi, MEMORY(SYM(LoopCounter))
        SAVE_CALLEE_SAVED
        COUNTED_LOOP \fn\()Loop, \call_routine
        \after_routine
        RESTORE_CALLEE_SAVED
        ret
\fn\()End:
        FUNCTION_END(\fn)
        CALL_BATCH_LAYOUT \fn
.endm

#else  // 32-bit cdecl

.macro SERIALISE
        xor     %eax, %eax
        cpuid
.endm

// As on x86-64: ebx, esi, edi and ebp on the stack, the rest in memory; MXCSR only where
// the processor has it (MxcsrUsable).
.macro SAVE_CALLEE_SAVED
        push    %ebx
        push    %esi
        push    %edi
        push    %ebp
        mov     %esp, SYM(HarnessStack)
        fnstcw  SYM(HarnessX87)
        testb   $1, SYM(MxcsrUsable)
        jz      1f
        stmxcsr SYM(HarnessMxcsr)
1:
.endm

.macro RESTORE_CALLEE_SAVED
        mov     SYM(HarnessStack), %esp
        cld
        fnclex
        fldcw   SYM(HarnessX87)
        testb   $1, SYM(MxcsrUsable)
        jz      1f
        ldmxcsr SYM(HarnessMxcsr)
1:      pop     %ebp
        pop     %edi
        pop     %esi
        pop     %ebx
.endm

.macro USER_STACK
        mov     SYM(HarnessStack), %esp
.endm

.macro TIMED_WINDOWS fn, call_routine, after_routine, overhead_body=NO_CALL
        .text
FUNCTION_AT(\fn)
        SAVE_CALLEE_SAVED
        SERIALISE
        rdtsc                           // t0
        mov     %eax, SYM(NetCycles)
        mov     %edx, SYM(NetCycles)+4
        movl    $10000, SYM(LoopCounter)
        SERIALISE
        COUNTED_LOOP \fn\()OverheadLoop, \overhead_body
        SERIALISE
        rdtsc                           // t1
        sub     SYM(NetCycles), %eax
        sbb     SYM(NetCycles)+4, %edx
        mov     %eax, SYM(OverheadCycles)
        mov     %edx, SYM(OverheadCycles)+4
        SERIALISE
        rdtsc                           // t2
        mov     %eax, SYM(NetCycles)
        mov     %edx, SYM(NetCycles)+4
        movl    $10000, SYM(LoopCounter)
        SERIALISE
        COUNTED_LOOP \fn\()MeasuredLoop, \call_routine
        SERIALISE
        rdtsc                           // t3
        sub     SYM(NetCycles), %eax
        sbb     SYM(NetCycles)+4, %edx
        sub     SYM(OverheadCycles), %eax
        sbb     SYM(OverheadCycles)+4, %edx
        mov     %eax, SYM(NetCycles)
        mov     %edx, SYM(NetCycles)+4
        \after_routine
        RESTORE_CALLEE_SAVED
        ret
        FUNCTION_END(\fn)
        TIMED_WINDOWS_LAYOUT \fn
.endm

.macro CALL_BATCH fn, call_routine, after_routine
        .text
FUNCTION_AT(\fn)
        mov     4(%esp), %eax
        mov     %eax, SYM(LoopCounter)
        SAVE_CALLEE_SAVED
        COUNTED_LOOP \fn\()Loop, \call_routine
        \after_routine
        RESTORE_CALLEE_SAVED
        ret
\fn\()End:
        FUNCTION_END(\fn)
        CALL_BATCH_LAYOUT \fn
.endm

#endif

// Offsets from the function's start: the overhead loop, then the measured loop.
.macro TIMED_WINDOWS_LAYOUT fn
        READONLY_SECTION
        .p2align 2
        .globl  \fn\()Layout
\fn\()Layout:
        .long   \fn\()OverheadLoop - \fn, \fn\()OverheadLoopEnd - \fn
        .long   \fn\()MeasuredLoop - \fn, \fn\()MeasuredLoopEnd - \fn
.endm

// The same shape as a routine's layout record: loop, loop end, size.
.macro CALL_BATCH_LAYOUT fn
        READONLY_SECTION
        .p2align 2
        .globl  \fn\()Layout
\fn\()Layout:
        .long   \fn\()Loop - \fn, \fn\()LoopEnd - \fn, \fn\()End - \fn
.endm

// A timed slot's code: its harness windows and its batch of calls.
.macro SLOT_CODE windows, batch, call_routine, after_routine, overhead_body=NO_CALL
        TIMED_WINDOWS \windows, \call_routine, \after_routine, \overhead_body
        CALL_BATCH \batch, \call_routine, \after_routine
.endm

// All a slot table row needs from a routine's file: slot##TimedWindows, slot##Batch and
// the TimedCode record slot##SlotCode (CodeLayout.h) of the routine, its layout record
// (ROUTINE_LAYOUT) and the two. slot and routine as the target spells them (SYM(name)).
.macro TIMED_SLOT slot, routine, call_routine, after_routine
        SLOT_CODE \slot\()TimedWindows, \slot\()Batch, \call_routine, \after_routine
        POINTER_SECTION
        .p2align 3
        .globl  \slot\()SlotCode
\slot\()SlotCode:
        POINTER \routine, \routine\()Layout, \slot\()TimedWindows, \slot\()TimedWindowsLayout
        POINTER \slot\()Batch, \slot\()BatchLayout
.endm
