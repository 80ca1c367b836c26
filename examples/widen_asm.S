// A routine for the bench in assembly (GNU as), for both targets: 8 bytes into 16 a
// step with SSE2. Its size is in the ELF symbol table (.size); the DLL exports it in
// widen_asm_size.
//     gcc -shared -o widen_asm.so examples/widen_asm.S
//     quendle --routine ./widen_asm.so:widen_asm

#if defined(__x86_64__) && defined(__ELF__)
// System V: destination in rdi, source in rsi, count in edx.
        .section .note.GNU-stack, "", @progbits
        .text
        .globl  widen_asm
        .type   widen_asm, @function
        .p2align 6
widen_asm:
        pxor    %xmm0, %xmm0
        mov     %edx, %ecx
        and     $7, %ecx                // the bytes after the whole groups of 8
        shr     $3, %edx
        jz      2f
1:      movq    (%rsi), %xmm1
        punpcklbw %xmm0, %xmm1
        movdqu  %xmm1, (%rdi)
        add     $8, %rsi
        add     $16, %rdi
        dec     %edx
        jnz     1b
2:      test    %ecx, %ecx
        jz      4f
3:      movzbl  (%rsi), %eax
        mov     %ax, (%rdi)
        inc     %rsi
        add     $2, %rdi
        dec     %ecx
        jnz     3b
4:      ret
        .size   widen_asm, . - widen_asm

        .section .rodata
        .globl  widen_asm_label
        .type   widen_asm_label, @object
widen_asm_label:
        .asciz  "Example / GNU as SSE2"
        .size   widen_asm_label, . - widen_asm_label
        .globl  widen_asm_requires
        .type   widen_asm_requires, @object
widen_asm_requires:
        .asciz  "SSE2"
        .size   widen_asm_requires, . - widen_asm_requires

#elif defined(__i386__) && defined(_WIN32)
// cdecl: destination, source and count on the stack; C names carry a leading underscore.
// The .drectve section puts the names in the DLL's export table.
        .text
        .globl  _widen_asm
        .def    _widen_asm; .scl 2; .type 32; .endef
        .p2align 6
_widen_asm:
        mov     4(%esp), %eax           // destination
        mov     8(%esp), %edx           // source
        mov     12(%esp), %ecx          // count
        push    %ebx                    // the callee's to keep
        pxor    %xmm0, %xmm0
        mov     %ecx, %ebx
        and     $7, %ebx                // the bytes after the whole groups of 8
        shr     $3, %ecx
        jz      2f
1:      movq    (%edx), %xmm1
        punpcklbw %xmm0, %xmm1
        movdqu  %xmm1, (%eax)
        add     $8, %edx
        add     $16, %eax
        dec     %ecx
        jnz     1b
2:      test    %ebx, %ebx
        jz      4f
3:      movzbl  (%edx), %ecx
        mov     %cx, (%eax)
        inc     %edx
        add     $2, %eax
        dec     %ebx
        jnz     3b
4:      pop     %ebx
        ret
widen_asm_end:

        .section .rdata, "dr"
        .globl  _widen_asm_label
_widen_asm_label:
        .asciz  "Example / GNU as SSE2"
        .globl  _widen_asm_requires
_widen_asm_requires:
        .asciz  "SSE2"
        .p2align 2
        .globl  _widen_asm_size
_widen_asm_size:
        .long   widen_asm_end - _widen_asm

        .section .drectve
        .ascii  " -export:widen_asm -export:widen_asm_label,data -export:widen_asm_requires,data"
        .ascii  " -export:widen_asm_size,data"

#else
#error "for x86-64 System V (ELF) and 32-bit Windows (cdecl) only"
#endif
