// WidenBytesSse41(): the MainScreen body into ConversionTarget, 8 bytes at a time: PMOVZXBW
// loads and widens them, an aligned store writes the 16. Three of them a step, which fills
// the loop's 64-byte line on x86-64 and keeps the stores, not the loop, the limit.
// No MMX or x87 state.
#include "platform/AsmSupport.h"

        .text
FUNCTION(WidenBytesSse41)
        // Both pointers at the ends, one index from -7200 up to 0 for source and target.
        LOAD_ADDRESS(SCREEN_BODY_END, PTR_AX)
        LOAD_ADDRESS(CONVERSION_TARGET_END, PTR_DX)
WidenBytesSse41FromEnds:
        mov     $-SCREEN_BODY_BYTES, PTR_CX
WidenBytesSse41Loop:
        pmovzxbw (PTR_AX,PTR_CX), %xmm0
        pmovzxbw 8(PTR_AX,PTR_CX), %xmm1
        pmovzxbw 16(PTR_AX,PTR_CX), %xmm2
        movdqa  %xmm0, (PTR_DX,PTR_CX,2)
        movdqa  %xmm1, 16(PTR_DX,PTR_CX,2)
        movdqa  %xmm2, 32(PTR_DX,PTR_CX,2)
        add     $24, PTR_CX
        jnz     WidenBytesSse41Loop
WidenBytesSse41LoopEnd:
        ret
WidenBytesSse41End:
FUNCTION_END(SYM(WidenBytesSse41))

ROUTINE_LAYOUT(WidenBytesSse41)
OVER_ENTRY(WidenBytesSse41)

#include "TimedWindows.h"

.macro CALL_WIDEN_BYTES_SSE41
        call    SYM(WidenBytesSse41)
.endm
        TIMED_SLOT SYM(Sse41), SYM(WidenBytesSse41), CALL_WIDEN_BYTES_SSE41
