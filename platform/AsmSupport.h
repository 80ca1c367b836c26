// Assembly-only, for every .S of the program: the two calling conventions it is built for.
//   x86-64 System V (Linux):  arguments in rdi, rsi, rdx; plain C symbol names.
//   32-bit cdecl (MinGW i686): arguments on the stack; C symbols carry a leading underscore.
// Pointer-sized registers get neutral names so one routine body serves both.
#pragma once

#if defined(__x86_64__) && defined(__ELF__)
#define QUENDLE_ASM_X64 1
#define SYM(name) name
#define FUNCTION_AT(symbol) .globl symbol; .type symbol, @function; .p2align 6; symbol:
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
// Read-only data that holds addresses, which a position-independent binary relocates.
#define POINTER_SECTION .section .data.rel.ro, "aw"
#define POINTER .quad
        .section .note.GNU-stack, "", @progbits

#elif defined(__i386__) && defined(_WIN32)
#define QUENDLE_ASM_X86 1
#define SYM(name) _##name
#define FUNCTION_AT(symbol) .globl symbol; .def symbol; .scl 2; .type 32; .endef; .p2align 6; symbol:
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
#define POINTER_SECTION .section .rdata, "dr"
#define POINTER .long

#else
#error "the routines are built for x86-64 System V and 32-bit Windows (cdecl) only"
#endif

// A global function from its C name; FUNCTION_AT takes the symbol as the target spells it.
// Every function starts on a 64-byte line, so where its loop lies depends on the code
// alone and not on where the linker put the file: a loop that straddles two lines costs
// about twice as much per iteration.
#define FUNCTION(name) FUNCTION_AT(SYM(name))

// A routine's layout: its loop from name##Loop up to name##LoopEnd (just past the branch
// back) and its machine code from the start up to name##End, so its size is end minus
// start. Read by the placement test and the slot table.
#define ROUTINE_LAYOUT(name) \
        READONLY_SECTION; .p2align 2; DATA_OBJECT(name##Layout) \
        .long name##Loop - SYM(name), name##LoopEnd - SYM(name), name##End - SYM(name); \
        DATA_END(name##Layout)

// The timed conversions: the MainScreen body (after its 4-byte header) into ConversionTarget.
#define SCREEN_BODY SYM(MainScreen)+4
#define SCREEN_BODY_BYTES 7200
#define SCREEN_BODY_END SYM(MainScreen)+4+7200
#define CONVERSION_TARGET_END SYM(ConversionTarget)+14400

// name##Over(destination, source): a second way into the routine's own loop, from any 7200
// bytes into any 14400 (aligned as the routine needs), for the tests. It sets the two end
// pointers as the routine does and goes on at name##FromEnds, right after the routine's
// own. It lies past the routine's end, so neither its size nor its timing sees it.
#if QUENDLE_ASM_X64
#define OVER_ENTRY(name) \
        .text; FUNCTION(name##Over) lea 7200(%rsi), %rax; lea 14400(%rdi), %rdx; jmp name##FromEnds; \
        FUNCTION_END(SYM(name##Over))
#else
#define OVER_ENTRY(name) \
        .text; FUNCTION(name##Over) mov 8(%esp), %eax; add $7200, %eax; mov 4(%esp), %edx; add $14400, %edx; \
        jmp name##FromEnds; FUNCTION_END(SYM(name##Over))
#endif
