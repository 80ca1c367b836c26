/* Routines for the tests of --routine, one library with every kind: right, wrong, one for
 * each instruction set a slot may require, and those that must be kept out of the table. */
#include <quendle/routine.h>

#define EXPORT QUENDLE_EXTERN QUENDLE_EXPORT

static void Widen(uint16_t* destination, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = source[i];
}

EXPORT void widen_right(uint16_t* destination, const uint8_t* source, uint32_t count) {
    Widen(destination, source, count);
}
EXPORT const char widen_right_label[] = "Test / right";
EXPORT const uint32_t widen_right_size = 77;

/* Every high byte set: the words are wrong. */
EXPORT void widen_wrong(uint16_t* destination, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = (uint16_t)(source[i] | 0x100);
}
EXPORT const char widen_wrong_label[] = "Test / wrong";

/* No label: the default one. */
EXPORT void widen_plain(uint16_t* destination, const uint8_t* source, uint32_t count) {
    Widen(destination, source, count);
}

#define NEEDING(name, set)                                                                    \
    EXPORT void name(uint16_t* destination, const uint8_t* source, uint32_t count) {          \
        Widen(destination, source, count);                                                   \
    }                                                                                         \
    EXPORT const char name##_requires[] = set;
NEEDING(needs_mmx, "MMX")
NEEDING(needs_sse2, "SSE2")
NEEDING(needs_sse41, "SSE4.1")
NEEDING(needs_avx2, "AVX2")
NEEDING(needs_avx512bw, "AVX-512BW")
NEEDING(needs_unknown, "AVX3")

EXPORT void illegal_instruction(uint16_t* destination, const uint8_t* source, uint32_t count) {
    (void)destination, (void)source, (void)count;
    __asm__ volatile("ud2");
}

EXPORT void write_to_null(uint16_t* destination, const uint8_t* source, uint32_t count) {
    (void)destination, (void)source, (void)count;
    __asm__ volatile("movl $1, 0" ::: "memory");
}

EXPORT void hang(uint16_t* destination, const uint8_t* source, uint32_t count) {
    (void)destination, (void)source, (void)count;
    for (;;) __asm__ volatile("" ::: "memory");
}

EXPORT void bad_label(uint16_t* destination, const uint8_t* source, uint32_t count) {
    Widen(destination, source, count);
}
EXPORT const char bad_label_label[] = "Test \x1b[31m red";

EXPORT void long_label(uint16_t* destination, const uint8_t* source, uint32_t count) {
    Widen(destination, source, count);
}
EXPORT const char long_label_label[] = "Test / a label of 31 characters";

#if defined(__x86_64__)
/* Right only where the stack was 16-byte aligned before the call, as System V promises
 * (the return address makes it 8 past a line at entry); otherwise it writes nothing, which
 * reads Bad Boy. Code that keeps SSE values on the stack would fault instead. */
__asm__(".text\n"
        ".globl widen_on_aligned_stack\n"
        ".type widen_on_aligned_stack, @function\n"
        "widen_on_aligned_stack:\n"
        "    lea 8(%rsp), %rax\n"
        "    test $15, %al\n"
        "    jnz 1f\n"
        "    jmp widen_right@PLT\n"
        "1:  ret\n"
        ".size widen_on_aligned_stack, . - widen_on_aligned_stack\n");
#endif

/* A size that is no 4-byte number (the symbol table says 1 byte), and, for a DLL whose
 * exports give no sizes, sizes that are no size: too wide for the column, and longer than
 * the library. */
#if defined(__x86_64__)
/* On ELF the routines themselves have no .size, so that SYMBOL_size is read. */
#define SIZELESS(name) \
    __asm__(".text\n.globl " #name "\n.type " #name ", @function\n" #name ":\n    jmp widen_right@PLT\n")
SIZELESS(tiny_size);
SIZELESS(huge_size);
SIZELESS(past_library);
#else
#define SIZELESS(name)                                                                  \
    EXPORT void name(uint16_t* destination, const uint8_t* source, uint32_t count) {    \
        Widen(destination, source, count);                                              \
    }
SIZELESS(tiny_size)
SIZELESS(huge_size)
SIZELESS(past_library)
#endif
EXPORT const uint8_t tiny_size_size[1] = {5};
EXPORT const uint32_t huge_size_size = 100000000;
EXPORT const uint32_t past_library_size = 50462981;
