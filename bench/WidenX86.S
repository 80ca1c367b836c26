// WidenBytesX86(): the MainScreen body into ConversionTarget a byte at a time, MOVZX and
// a 16-bit store: the baseline that shows what the SIMD routines gain.
#include "platform/AsmSupport.h"

#if QUENDLE_ASM_X64
#define BYTE_VALUE %r8d
#define WORD_VALUE %r8w
#else
// EBX is the caller's: kept on the stack.
#define BYTE_VALUE %ebx
#define WORD_VALUE %bx
#endif

        .text
FUNCTION(WidenBytesX86)
#if QUENDLE_ASM_X86
        push    %ebx
#endif
        // Both pointers at the ends, one index from -7200 up to 0 for source and target.
        LOAD_ADDRESS(SCREEN_BODY_END, PTR_AX)
        LOAD_ADDRESS(CONVERSION_TARGET_END, PTR_DX)
WidenBytesX86FromEnds:
        mov     $-SCREEN_BODY_BYTES, PTR_CX
WidenBytesX86Loop:
        movzbl  (PTR_AX,PTR_CX), BYTE_VALUE
        mov     WORD_VALUE, (PTR_DX,PTR_CX,2)
        inc     PTR_CX
        jnz     WidenBytesX86Loop
WidenBytesX86LoopEnd:
#if QUENDLE_ASM_X86
        pop     %ebx
#endif
        ret
WidenBytesX86End:
FUNCTION_END(SYM(WidenBytesX86))

ROUTINE_LAYOUT(WidenBytesX86)
#if QUENDLE_ASM_X64
OVER_ENTRY(WidenBytesX86)
#else
// As OVER_ENTRY, with EBX saved as the routine saves it.
        .text
FUNCTION(WidenBytesX86Over)
        push    %ebx
        mov     12(%esp), %eax
        add     $SCREEN_BODY_BYTES, %eax
        mov     8(%esp), %edx
        add     $14400, %edx
        jmp     WidenBytesX86FromEnds
FUNCTION_END(SYM(WidenBytesX86Over))
#endif

#include "TimedWindows.h"

.macro CALL_WIDEN_BYTES_X86
        call    SYM(WidenBytesX86)
.endm
        TIMED_SLOT SYM(X86), SYM(WidenBytesX86), CALL_WIDEN_BYTES_X86
