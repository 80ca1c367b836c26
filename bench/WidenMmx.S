// WidenBytesMmx(destination, source, count): count groups of 4 bytes into 4 words each.
// Ends without EMMS: the MMX state stays live for the caller to clear.
#include "platform/AsmSupport.h"

        .text
FUNCTION(WidenBytesMmx)
#if QUENDLE_ASM_X86
        mov     4(%esp), %edx           // destination
        mov     8(%esp), %eax           // source
        mov     12(%esp), %ecx          // count
#define DST %edx
#define SRC %eax
#define COUNT %ecx
#else
#define DST %rdi
#define SRC %rsi
#define COUNT %edx
#endif
        pxor    %mm0, %mm0
WidenBytesMmxLoop:
        movd    (SRC), %mm1
        punpcklbw %mm0, %mm1
        movq    %mm1, (DST)
        add     $4, SRC
        add     $8, DST
        dec     COUNT
        jnz     WidenBytesMmxLoop
WidenBytesMmxLoopEnd:
        ret
WidenBytesMmxEnd:
FUNCTION_END(SYM(WidenBytesMmx))

ROUTINE_LAYOUT(WidenBytesMmx)

#include "TimedWindows.h"

#if QUENDLE_ASM_X64
.macro CALL_WIDEN_BYTES_MMX
        LOAD_ADDRESS(SYM(ConversionTarget), %rdi)
        LOAD_ADDRESS(SCREEN_BODY, %rsi)
        mov     $1800, %edx
        call    SYM(WidenBytesMmx)
.endm
#else
.macro CALL_WIDEN_BYTES_MMX
        pushl   $1800
        pushl   $SCREEN_BODY
        pushl   $SYM(ConversionTarget)
        call    SYM(WidenBytesMmx)
        add     $12, %esp
.endm
#endif

// The routine leaves its state live; EMMS right after its last call, so the calls out of
// the timed code (the priority change) run with an empty x87 stack.
        TIMED_SLOT SYM(Mmx), SYM(WidenBytesMmx), CALL_WIDEN_BYTES_MMX, emms
