// The two forms of a screen image into each other, for View and Save: WidenBytesScalar
// (destination, source, count) and NarrowCells(destination, source);
// general-purpose registers only.
#include "platform/AsmSupport.h"

        .text
// Writes only the low byte of each destination word; the high bytes keep their values.
FUNCTION(WidenBytesScalar)
#if QUENDLE_ASM_X86
        mov     4(%esp), %edx           // destination
        mov     8(%esp), %ecx           // source
        push    %ebx
        mov     16(%esp), %ebx          // count
#define DST %edx
#define SRC %ecx
#define COUNT %ebx
#else
#define DST %rdi
#define SRC %rsi
#define COUNT %edx
#endif
1:      mov     (SRC), %eax             // b3 b2 b1 b0
        mov     %al, (DST)
        mov     %ah, 2(DST)
        bswap   %eax                    // b0 b1 b2 b3
        mov     %ah, 4(DST)
        mov     %al, 6(DST)
        add     $4, SRC
        add     $8, DST
        dec     COUNT
        jnz     1b
#if QUENDLE_ASM_X86
        pop     %ebx
#endif
        ret
FUNCTION_END(SYM(WidenBytesScalar))

// 3600 four-byte cells into two bytes each: the low bytes of character and attribute.
FUNCTION(NarrowCells)
#undef COUNT
#if QUENDLE_ASM_X86
        mov     4(%esp), %edx           // destination
        mov     8(%esp), %ecx           // source
        push    %ebx
#define COUNT %ebx
#else
#define COUNT %ecx
#endif
        mov     $3600, COUNT
1:      mov     (SRC), %eax             // attribute high, attribute low, character high, low
        mov     %al, (DST)
        shr     $16, %eax
        mov     %al, 1(DST)
        add     $4, SRC
        add     $2, DST
        dec     COUNT
        jnz     1b
#if QUENDLE_ASM_X86
        pop     %ebx
#endif
        ret
FUNCTION_END(SYM(NarrowCells))
