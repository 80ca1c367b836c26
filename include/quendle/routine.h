/* New Quendle 1.30: a routine of your own on the bench, from a shared library (Linux)
 * or a DLL (32-bit Windows), with no rebuild of the bench:
 *
 *     quendle --routine ./libwiden.so:widen_mine
 *
 * The routine widens count bytes from source into count 16-bit words at destination,
 * each word the byte with a zero high byte, and returns. It is called with the platform's
 * C calling convention (System V on x86-64 Linux, cdecl on 32-bit Windows). The bench calls
 * it with count 7200, destination and source each at the start of a 64-byte line; it
 * checks every word written, and shows "Bad Boy" where one is wrong.
 *
 * Before the table takes it, the routine is called once in a separate process through a
 * guard; it is left out, with a message that names what it did, where it
 *   - changes a register the convention has the callee keep (rbx, rbp, r12-r15 on x86-64;
 *     ebx, esi, edi, ebp on i686) or returns with the stack pointer moved,
 *   - leaves the direction flag set, or changes the control bits of MXCSR or of the x87
 *     control word (exception masks, rounding, precision),
 *   - writes outside its 14400 bytes (guard zones lie on both sides) or into its source,
 *   - takes longer than 50 ms for one call, crashes, or does not return within 5 s.
 * The library is loaded in such a process first as well: start-up code that ends it is
 * refused, and what start-up code writes to standard output goes nowhere.
 *
 * Three more exported names are read where the library has them:
 *   SYMBOL_label     char[]: the table's Algorithm notes, printable ASCII, at most 30
 *                    characters (default: the file's name, " / " and SYMBOL, cut to 30)
 *   SYMBOL_requires  char[]: exactly "MMX", "SSE2", "SSE4.1", "AVX2" or "AVX-512BW": where
 *                    the processor or the system lacks it, the slot reads N/A and nothing
 *                    runs
 *   SYMBOL_size      uint32_t: the routine's bytes of machine code, for Proc Size where
 *                    the symbol table gives no size (a DLL's never does; ELF's .size does);
 *                    refused where the symbol table says it is not 4 bytes, or where it
 *                    is over 99999999, the widest Proc Size the column shows
 */
#ifndef QUENDLE_ROUTINE_H
#define QUENDLE_ROUTINE_H

#include <stdint.h>

/* What a library needs to put its names in its export table, on both targets. */
#if defined(_WIN32)
#define QUENDLE_EXPORT __declspec(dllexport)
#else
#define QUENDLE_EXPORT __attribute__((visibility("default")))
#endif

/* C++ gives a const array internal linkage and mangles names: the exported names need
 * extern "C" there. C needs nothing. */
#ifdef __cplusplus
#define QUENDLE_EXTERN extern "C"
#else
#define QUENDLE_EXTERN
#endif

/* The type of SYMBOL. */
typedef void quendle_routine(uint16_t* destination, const uint8_t* source, uint32_t count);

#endif
