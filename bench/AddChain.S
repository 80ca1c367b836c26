// A chain of dependent adds: one core cycle each on every x86 of these decades, and the
// one kind of work that a busy sibling thread or a loaded memory path does not slow. Its
// time-stamp cost tells the core's clock, where no core cycle counter can be read.
#include "AsmSupport.h"

#define CHAIN_ROUNDS 80                 // AddChainLength / 100
        .text
// RunAddChain(): AddChainLength adds, each waiting for the one before. The loop's own
// counting runs beside the chain, in another register.
FUNCTION(RunAddChain)
        mov     $CHAIN_ROUNDS, %ecx
        .p2align 6
1:
        .rept   100
        add     $1, %eax
        .endr
        dec     %ecx
        jnz     1b
        ret
FUNCTION_END(SYM(RunAddChain))
