// WidenBytesAvx512Bw(): the MainScreen body into ConversionTarget, 32 bytes a step:
// VPMOVZXBW loads and widens them, an aligned 64-byte store writes a whole line. One store
// a step already keeps the stores the limit. VZEROUPPER before the return.
#include "platform/AsmSupport.h"

        .text
FUNCTION(WidenBytesAvx512Bw)
        // Both pointers at the ends, one index from -7200 up to 0 for source and target.
        LOAD_ADDRESS(SCREEN_BODY_END, PTR_AX)
        LOAD_ADDRESS(CONVERSION_TARGET_END, PTR_DX)
WidenBytesAvx512BwFromEnds:
        mov     $-SCREEN_BODY_BYTES, PTR_CX
WidenBytesAvx512BwLoop:
        vpmovzxbw (PTR_AX,PTR_CX), %zmm0
        vmovdqa64 %zmm0, (PTR_DX,PTR_CX,2)
        add     $32, PTR_CX
        jnz     WidenBytesAvx512BwLoop
WidenBytesAvx512BwLoopEnd:
        vzeroupper
        ret
WidenBytesAvx512BwEnd:
FUNCTION_END(SYM(WidenBytesAvx512Bw))

ROUTINE_LAYOUT(WidenBytesAvx512Bw)
OVER_ENTRY(WidenBytesAvx512Bw)

#include "TimedWindows.h"

.macro CALL_WIDEN_BYTES_AVX512BW
        call    SYM(WidenBytesAvx512Bw)
.endm
        TIMED_SLOT SYM(Avx512Bw), SYM(WidenBytesAvx512Bw), CALL_WIDEN_BYTES_AVX512BW
