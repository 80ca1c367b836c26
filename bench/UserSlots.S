// The harnesses of the routines a user brings in a library: one per free slot (the build
// lists them in bench/UserSlotList.h from the slot table's free rows), each
// calling through its own cell with the C convention's arguments (ConversionTarget, the
// MainScreen body, its 7200 bytes), in the same windows and batches as the built-in slots.
// UserSlotCode holds their TimedCode records; the slot's routine and its layout are
// filled in when a routine takes the slot.
#include "platform/AsmSupport.h"
#include "TimedWindows.h"
#include "bench/UserSlotList.h"

#if QUENDLE_ASM_X64
#define CELL_BYTES 8
// Each call starts from the harness's own stack pointer, 16-byte aligned, whatever the
// last one returned with; the arguments are set again for each.
.macro CALL_THROUGH_CELL slot
        USER_STACK
        lea     SYM(ConversionTarget)(%rip), %rdi
        lea     SCREEN_BODY(%rip), %rsi
        mov     $SCREEN_BODY_BYTES, %edx
        call    *SYM(UserRoutineCells)+CELL_BYTES*\slot(%rip)
.endm
#else
#define CELL_BYTES 4
// cdecl: the arguments on the stack, right to left, taken off by the caller; the stack
// pointer set again first, as on x86-64.
.macro CALL_THROUGH_CELL slot
        USER_STACK
        push    $SCREEN_BODY_BYTES
        push    $SCREEN_BODY
        push    $SYM(ConversionTarget)
        call    *SYM(UserRoutineCells)+CELL_BYTES*\slot
        add     $12, %esp
.endm
#endif

// A routine that leaves MMX state behind must not spoil the x87 code after it: EMMS where
// the processor has MMX (UserRoutinesEmms set), outside the timed cycles.
.macro LEAVE_USER_ROUTINE
        testb   $1, MEMORY(SYM(UserRoutinesEmms))
        jz      1f
        emms
1:
.endm

#if USER_SLOT_COUNT > 0
.irp slot, USER_SLOT_INDICES
.macro CALL_USER_ROUTINE_\slot
        CALL_THROUGH_CELL \slot
.endm
        SLOT_CODE SYM(User\slot\()TimedWindows), SYM(User\slot\()Batch), CALL_USER_ROUTINE_\slot, LEAVE_USER_ROUTINE, USER_STACK
.endr
#endif

        .data
        .p2align 3
DATA_OBJECT(UserRoutineCells)
        .zero   USER_SLOT_COUNT * CELL_BYTES
DATA_END(SYM(UserRoutineCells))
DATA_OBJECT(UserRoutinesEmms)
        .byte   0
DATA_END(SYM(UserRoutinesEmms))

// Six addresses a slot: routine and its layout (filled in later), windows, their layout,
// batch, its layout.
        .p2align 3
DATA_OBJECT(UserSlotCode)
#if USER_SLOT_COUNT > 0
.irp slot, USER_SLOT_INDICES
        POINTER 0, 0, SYM(User\slot\()TimedWindows), SYM(User\slot\()TimedWindowsLayout)
        POINTER SYM(User\slot\()Batch), SYM(User\slot\()BatchLayout)
.endr
#endif
DATA_END(SYM(UserSlotCode))
