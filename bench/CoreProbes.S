// What the steady figure's rounds time beside the slots. A chain of dependent adds: one
// core cycle each on every x86 of these decades, and the one kind of work that a busy
// sibling thread or a loaded memory path does not slow, so its time-stamp cost tells the
// core's clock where no core cycle counter can be read. Then two kinds of work that a
// sibling thread on the same core does slow: adds side by side, and stores.
#include "platform/AsmSupport.h"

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

// RunWideAdds(): WideAddsLength adds in six independent chains, as many at once as the
// core's integer units take (four on most of today's cores). A busy sibling thread on
// the same core takes its share of them, the one chain above it cannot; so against the
// chain, this tells whether the core was shared while a round ran.
#define WIDE_ROUNDS 12                  // WideAddsLength / 600
FUNCTION(RunWideAdds)
#if QUENDLE_ASM_X64
        mov     $WIDE_ROUNDS, %ecx
        .p2align 6
1:
        .rept   100
        add     $1, %eax
        add     $1, %edx
        add     $1, %esi
        add     $1, %edi
        add     $1, %r8d
        add     $1, %r9d
        .endr
        dec     %ecx
        jnz     1b
        ret
#else
        push    %ebx
        push    %esi
        push    %edi
        push    %ebp
        mov     $WIDE_ROUNDS, %ecx
        .p2align 6
1:
        .rept   100
        add     $1, %eax
        add     $1, %edx
        add     $1, %ebx
        add     $1, %esi
        add     $1, %edi
        add     $1, %ebp
        .endr
        dec     %ecx
        jnz     1b
        pop     %ebp
        pop     %edi
        pop     %esi
        pop     %ebx
        ret
#endif
FUNCTION_END(SYM(RunWideAdds))

// RunStores(): StoreProbeLength independent 4-byte stores into a 4 KB area, which stays
// in the first-level cache. Every x86 core takes at least one store a cycle; beside a
// sibling thread that stores too, it takes about one every two.
#define STORE_ROUNDS 8                  // StoreProbeLength / 1024
        .bss
        .p2align 6
StoreProbeArea:
        .zero   4096
        .text
FUNCTION(RunStores)
        LOAD_ADDRESS(StoreProbeArea, PTR_DX)
        mov     $STORE_ROUNDS, %ecx
        .p2align 6
1:
        .set    offset, 0
        .rept   1024
        mov     %eax, offset(PTR_DX)
        .set    offset, (offset + 4) % 4096
        .endr
        dec     %ecx
        jnz     1b
        ret
FUNCTION_END(SYM(RunStores))

// RunLoadStores(): LoadStoreLength steps of a byte loaded, widened, stored as a word, and
// three adds, in four passes over the same bytes: one step a cycle on a core alone, bound
// by how much the core issues each cycle. A sibling thread that takes a share of that slows
// the narrow widening routines by steps of some 6 % for seconds, which the chain, the wide
// adds and the stores do not show (seen on a shared Zen 3 host, one sibling to each
// processor of the guest, each its own).
#define LOAD_STORE_STEPS 1800           // LoadStoreLength / 4
// Source and target where the narrow routines have theirs in a page (the screen body,
// the conversion target): a store whose address matches a later load's in the low 12
// bits delays that load, so other places make the probe up to half as slow again.
        .bss
        .p2align 12
LoadStoreArea:
        .zero   3 * 4096
#define LOAD_STORE_SOURCE LoadStoreArea+0x980       // to +0x1088
#define LOAD_STORE_TARGET LoadStoreArea+4096+0x600  // to +0x2410
        .text
FUNCTION(RunLoadStores)
#if QUENDLE_ASM_X64
#define PASSES %r8d
#else
#define PASSES %ebx
        push    %ebx
        push    %esi
        push    %edi
#endif
        mov     $4, PASSES
2:
        LOAD_ADDRESS(LOAD_STORE_SOURCE, PTR_SI)
        LOAD_ADDRESS(LOAD_STORE_TARGET, PTR_DI)
        mov     $LOAD_STORE_STEPS, %ecx
        .p2align 6
1:
        movzbl  (PTR_SI), %eax
        mov     %ax, (PTR_DI)
        add     $1, PTR_SI
        add     $2, PTR_DI
        add     $1, %edx
        dec     %ecx
        jnz     1b
        dec     PASSES
        jnz     2b
#if QUENDLE_ASM_X86
        pop     %edi
        pop     %esi
        pop     %ebx
#endif
        ret
FUNCTION_END(SYM(RunLoadStores))
