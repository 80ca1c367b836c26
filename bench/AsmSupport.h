// Assembly-only: the two calling conventions the routines are built for.
//   x86-64 System V (Linux):  arguments in rdi, rsi, rdx; plain C symbol names.
//   32-bit cdecl (MinGW i686): arguments on the stack; C symbols carry a leading underscore.
// Pointer-sized registers get neutral names so one routine body serves both.
#pragma once

#if defined(__x86_64__) && defined(__ELF__)
#define QUENDLE_ASM_X64 1
#define SYM(name) name
#define FUNCTION(name) .globl name; .type name, @function; .p2align 4; name:
#define FUNCTION_END(name) .size name, . - name
#define DATA_OBJECT(name) .globl name; .type name, @object; name:
#define DATA_END(name) .size name, . - name
#define READONLY_SECTION .section .rodata
#define PTR_AX %rax
#define PTR_CX %rcx
#define PTR_DX %rdx
#define PTR_SI %rsi
#define PTR_DI %rdi
#define PTR_SP %rsp
// The address of a C symbol (plus offset) into a register.
#define LOAD_ADDRESS(symbol, reg) lea symbol(%rip), reg
#define MEMORY(symbol) symbol(%rip)
        .section .note.GNU-stack, "", @progbits

#elif defined(__i386__) && defined(_WIN32)
#define QUENDLE_ASM_X86 1
#define SYM(name) _##name
#define FUNCTION(name) .globl _##name; .def _##name; .scl 2; .type 32; .endef; .p2align 4; _##name:
#define FUNCTION_END(name)
#define DATA_OBJECT(name) .globl _##name; _##name:
#define DATA_END(name)
#define READONLY_SECTION .section .rdata, "dr"
#define PTR_AX %eax
#define PTR_CX %ecx
#define PTR_DX %edx
#define PTR_SI %esi
#define PTR_DI %edi
#define PTR_SP %esp
#define LOAD_ADDRESS(symbol, reg) mov $symbol, reg
#define MEMORY(symbol) symbol

#else
#error "the routines are built for x86-64 System V and 32-bit Windows (cdecl) only"
#endif

// A label marking the end of a routine, so its machine-code size is end minus start.
#define FUNCTION_SIZE_CONSTANT(name) \
        READONLY_SECTION; .p2align 2; DATA_OBJECT(name##Size) .long name##End - SYM(name); DATA_END(name##Size)
