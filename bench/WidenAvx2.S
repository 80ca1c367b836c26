// WidenBytesAvx2(): the MainScreen body into ConversionTarget, 16 bytes at a time:
// VPMOVZXBW loads and widens them, an aligned 32-byte store writes them. Three of them a
// step, which fills the loop's 64-byte line on x86-64 and keeps the stores the limit.
// VZEROUPPER before the return, so the caller's SSE code pays no transition.
#include "platform/AsmSupport.h"

        .text
FUNCTION(WidenBytesAvx2)
        // Both pointers at the ends, one index from -7200 up to 0 for source and target.
        LOAD_ADDRESS(SCREEN_BODY_END, PTR_AX)
        LOAD_ADDRESS(CONVERSION_TARGET_END, PTR_DX)
WidenBytesAvx2FromEnds:
        mov     $-SCREEN_BODY_BYTES, PTR_CX
WidenBytesAvx2Loop:
        vpmovzxbw (PTR_AX,PTR_CX), %ymm0
        vpmovzxbw 16(PTR_AX,PTR_CX), %ymm1
        vpmovzxbw 32(PTR_AX,PTR_CX), %ymm2
        vmovdqa %ymm0, (PTR_DX,PTR_CX,2)
        vmovdqa %ymm1, 32(PTR_DX,PTR_CX,2)
        vmovdqa %ymm2, 64(PTR_DX,PTR_CX,2)
        add     $48, PTR_CX
        jnz     WidenBytesAvx2Loop
WidenBytesAvx2LoopEnd:
        vzeroupper
        ret
WidenBytesAvx2End:
FUNCTION_END(SYM(WidenBytesAvx2))

ROUTINE_LAYOUT(WidenBytesAvx2)
OVER_ENTRY(WidenBytesAvx2)

#include "TimedWindows.h"

.macro CALL_WIDEN_BYTES_AVX2
        call    SYM(WidenBytesAvx2)
.endm
        TIMED_SLOT SYM(Avx2), SYM(WidenBytesAvx2), CALL_WIDEN_BYTES_AVX2
