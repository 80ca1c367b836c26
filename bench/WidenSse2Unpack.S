// WidenBytesSse2Unpack(): the MainScreen body into ConversionTarget, 16 bytes a step: an
// aligned load, PUNPCKLBW and PUNPCKHBW against a zero register, two aligned stores.
// Needs the body and the target on 16-byte boundaries. Not unrolled: two stores a step
// already make the stores the limit, and a second step would not fit the loop's line
// after the prologue. No MMX or x87 state.
#include "platform/AsmSupport.h"

        .text
FUNCTION(WidenBytesSse2Unpack)
        // Both pointers at the ends, one index from -7200 up to 0 for source and target.
        LOAD_ADDRESS(SCREEN_BODY_END, PTR_AX)
        LOAD_ADDRESS(CONVERSION_TARGET_END, PTR_DX)
WidenBytesSse2UnpackFromEnds:
        mov     $-SCREEN_BODY_BYTES, PTR_CX
        pxor    %xmm0, %xmm0
WidenBytesSse2UnpackLoop:
        movdqa  (PTR_AX,PTR_CX), %xmm1
        movdqa  %xmm1, %xmm2
        punpcklbw %xmm0, %xmm1
        punpckhbw %xmm0, %xmm2
        movdqa  %xmm1, (PTR_DX,PTR_CX,2)
        movdqa  %xmm2, 16(PTR_DX,PTR_CX,2)
        add     $16, PTR_CX
        jnz     WidenBytesSse2UnpackLoop
WidenBytesSse2UnpackLoopEnd:
        ret
WidenBytesSse2UnpackEnd:
FUNCTION_END(SYM(WidenBytesSse2Unpack))

ROUTINE_LAYOUT(WidenBytesSse2Unpack)
OVER_ENTRY(WidenBytesSse2Unpack)

#include "TimedWindows.h"

.macro CALL_WIDEN_BYTES_SSE2_UNPACK
        call    SYM(WidenBytesSse2Unpack)
.endm
        TIMED_SLOT SYM(Sse2Unpack), SYM(WidenBytesSse2Unpack), CALL_WIDEN_BYTES_SSE2_UNPACK
