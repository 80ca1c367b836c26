// GuardedCall(state, routine, destination, source, count): see RoutineGuard.h. Everything
// the guard needs after the call lives in memory of its own, never in a register or a
// stack slot the routine could change: its own callee-saved registers, its stack pointer
// and its return address.
#include "platform/AsmSupport.h"

        .bss
        .p2align 3
GuardStateAt:       .zero 8
GuardStack:         .zero 8
GuardReturnAddress: .zero 8
GuardKept:          .zero 6 * 8

        .text
#if QUENDLE_ASM_X64
// GuardState: Given 0 (rbx rbp r12 r13 r14 r15 rsp), Returned 56, Flags 112,
// MxcsrGiven 116, MxcsrReturned 120, X87Given 124, X87Returned 126.
FUNCTION(GuardedCall)
        mov     %rdi, GuardStateAt(%rip)
        mov     %rbx, GuardKept+0(%rip)
        mov     %rbp, GuardKept+8(%rip)
        mov     %r12, GuardKept+16(%rip)
        mov     %r13, GuardKept+24(%rip)
        mov     %r14, GuardKept+32(%rip)
        mov     %r15, GuardKept+40(%rip)
        mov     (%rsp), %rax
        mov     %rax, GuardReturnAddress(%rip)
        sub     $8, %rsp                // 16-byte aligned at the call, as System V promises
        mov     %rsp, GuardStack(%rip)
        stmxcsr 116(%rdi)
        fnstcw  124(%rdi)
        mov     %rsp, 48(%rdi)          // where the stack pointer must be after the return
        mov     %rsi, %rax
        mov     %rdi, %r11
        mov     %rdx, %rdi
        mov     %rcx, %rsi
        mov     %r8d, %edx
        mov     0(%r11), %rbx
        mov     8(%r11), %rbp
        mov     16(%r11), %r12
        mov     24(%r11), %r13
        mov     32(%r11), %r14
        mov     40(%r11), %r15
        call    *%rax
        mov     GuardStateAt(%rip), %r11
        mov     %rbx, 56(%r11)
        mov     %rbp, 64(%r11)
        mov     %r12, 72(%r11)
        mov     %r13, 80(%r11)
        mov     %r14, 88(%r11)
        mov     %r15, 96(%r11)
        mov     %rsp, 104(%r11)
        mov     GuardStack(%rip), %rsp
        pushfq
        pop     %rax
        mov     %eax, 112(%r11)
        stmxcsr 120(%r11)
        fnstcw  126(%r11)
        cld
        fnclex
        fldcw   124(%r11)
        ldmxcsr 116(%r11)
        add     $8, %rsp
        mov     GuardReturnAddress(%rip), %rax
        mov     %rax, (%rsp)
        mov     GuardKept+0(%rip), %rbx
        mov     GuardKept+8(%rip), %rbp
        mov     GuardKept+16(%rip), %r12
        mov     GuardKept+24(%rip), %r13
        mov     GuardKept+32(%rip), %r14
        mov     GuardKept+40(%rip), %r15
        ret
FUNCTION_END(SYM(GuardedCall))

#else  // 32-bit cdecl
// GuardState: Given 0 (ebx esi edi ebp esp), Returned 20, Flags 40, MxcsrGiven 44,
// MxcsrReturned 48, X87Given 52, X87Returned 54.
FUNCTION(GuardedCall)
        mov     4(%esp), %eax
        mov     %eax, GuardStateAt
        mov     %ebx, GuardKept+0
        mov     %esi, GuardKept+4
        mov     %edi, GuardKept+8
        mov     %ebp, GuardKept+12
        mov     (%esp), %ecx
        mov     %ecx, GuardReturnAddress
        mov     %esp, GuardStack
        testb   $1, SYM(MxcsrUsable)
        jz      1f
        stmxcsr 44(%eax)
1:      fnstcw  52(%eax)
        mov     8(%esp), %ecx           // the routine
        pushl   20(%esp)                // count, source, destination: each push moves the
        pushl   20(%esp)                // next argument to 20(%esp)
        pushl   20(%esp)
        mov     %esp, 16(%eax)          // where the stack pointer must be after the return
        mov     0(%eax), %ebx
        mov     4(%eax), %esi
        mov     8(%eax), %edi
        mov     12(%eax), %ebp
        call    *%ecx
        mov     GuardStateAt, %ecx
        mov     %ebx, 20(%ecx)
        mov     %esi, 24(%ecx)
        mov     %edi, 28(%ecx)
        mov     %ebp, 32(%ecx)
        mov     %esp, 36(%ecx)
        mov     GuardStack, %esp
        pushfl
        pop     %eax
        mov     %eax, 40(%ecx)
        fnstcw  54(%ecx)
        cld
        fnclex
        fldcw   52(%ecx)
        testb   $1, SYM(MxcsrUsable)
        jz      2f
        stmxcsr 48(%ecx)
        ldmxcsr 44(%ecx)
2:      mov     GuardReturnAddress, %eax
        mov     %eax, (%esp)
        mov     GuardKept+0, %ebx
        mov     GuardKept+4, %esi
        mov     GuardKept+8, %edi
        mov     GuardKept+12, %ebp
        ret
FUNCTION_END(SYM(GuardedCall))
#endif
