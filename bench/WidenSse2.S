// WidenBytesSse2(): the MainScreen body (7200 bytes after its 4-byte header) into
// ConversionTarget, 8 bytes into 16 per step with aligned stores. No MMX or x87 state.
#include "platform/AsmSupport.h"

        .text
FUNCTION(WidenBytesSse2)
        LOAD_ADDRESS(SYM(MainScreen)+4, PTR_AX)
        LOAD_ADDRESS(SYM(ConversionTarget), PTR_DX)
        mov     $900, %ecx
        pxor    %xmm0, %xmm0
WidenBytesSse2Loop:
        movq    (PTR_AX), %xmm1
        punpcklbw %xmm0, %xmm1
        movdqa  %xmm1, (PTR_DX)
        add     $8, PTR_AX
        add     $16, PTR_DX
        dec     %ecx
        jnz     WidenBytesSse2Loop
WidenBytesSse2LoopEnd:
        ret
WidenBytesSse2End:
FUNCTION_END(SYM(WidenBytesSse2))

ROUTINE_LAYOUT(WidenBytesSse2)

#include "TimedWindows.h"

.macro CALL_WIDEN_BYTES_SSE2
        call    SYM(WidenBytesSse2)
.endm
        TIMED_SLOT SYM(Sse2), SYM(WidenBytesSse2), CALL_WIDEN_BYTES_SSE2

// The destination of the timed conversions; on a whole line, for the widest stores.
// Between two guard zones, in this order: a routine that writes a little past either end
// spoils a zone, which the check after its calls sees, and nothing else.
        .bss
        .p2align 6
DATA_OBJECT(ConversionGuardBefore)
        .zero   4096
DATA_END(SYM(ConversionGuardBefore))
DATA_OBJECT(ConversionTarget)
        .zero   14400
DATA_END(SYM(ConversionTarget))
DATA_OBJECT(ConversionGuardAfter)
        .zero   4096
DATA_END(SYM(ConversionGuardAfter))
