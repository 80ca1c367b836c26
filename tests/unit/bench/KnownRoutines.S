// Routines of known behaviour inside the real harness code, for its tests: one that
// returns at once (and so writes nothing), one of a known cost, one that widens with a
// single byte wrong; and windows that call nothing at all, whose net is the harness's own
// error.
#include "platform/AsmSupport.h"
#include "bench/TimedWindows.h"

        .text
FUNCTION(ReturnAtOnce)
        ret
FUNCTION_END(SYM(ReturnAtOnce))

// A chain of dependent adds, one core cycle each on any processor of these decades. EAX
// carries it from call to call, so calls cannot overlap and the cost per call is the chain.
#define KNOWN_ADD_COUNT 100
FUNCTION(DependentAdds)
        .rept   KNOWN_ADD_COUNT
        add     $1, %eax
        .endr
        ret
FUNCTION_END(SYM(DependentAdds))

FUNCTION(WidenOneByteWrong)
        call    SYM(WidenBytesSse2)
        xorb    $1, MEMORY(SYM(ConversionTarget)+7777)
        ret
FUNCTION_END(SYM(WidenOneByteWrong))

.macro CALL_RETURN_AT_ONCE
        call    SYM(ReturnAtOnce)
.endm
.macro CALL_DEPENDENT_ADDS
        call    SYM(DependentAdds)
.endm
.macro CALL_WIDEN_ONE_BYTE_WRONG
        call    SYM(WidenOneByteWrong)
.endm

        SLOT_CODE SYM(ReturnAtOnceTimedWindows), SYM(ReturnAtOnceBatch), CALL_RETURN_AT_ONCE
        SLOT_CODE SYM(DependentAddsTimedWindows), SYM(DependentAddsBatch), CALL_DEPENDENT_ADDS
        SLOT_CODE SYM(WidenOneByteWrongTimedWindows), SYM(WidenOneByteWrongBatch), CALL_WIDEN_ONE_BYTE_WRONG

// Both loops empty: what is left after the subtraction belongs to no routine.
        TIMED_WINDOWS SYM(NoCallTimedWindows), NO_CALL
