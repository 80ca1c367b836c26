/* New Quendle 1.30: a routine of your own on the bench, from a shared library (Linux)
 * or a DLL (32-bit Windows), with no rebuild of the bench:
 *
 *     quendle --routine ./libwiden.so:widen_mine
 *
 * The routine widens count bytes from source into count 16-bit words at destination,
 * each word the byte with a zero high byte, and returns. It is called with the platform's
 * C calling convention (System V on x86-64 Linux, cdecl on 32-bit Windows) and must keep
 * the registers that convention has the callee save. The bench calls it with count 7200,
 * destination at the start of a 64-byte line and source 4 bytes past the start of one;
 * it checks every word written, and shows "Bad Boy" where one is wrong.
 *
 * Three more exported names are read where the library has them:
 *   SYMBOL_label     char[]: the table's Algorithm notes, printable ASCII, at most 30
 *                    characters (default: the file's name, " / " and SYMBOL, cut to 30)
 *   SYMBOL_requires  char[]: "MMX", "SSE2", "SSE4.1", "AVX2" or "AVX-512BW": where the
 *                    processor or the system lacks it, the slot reads N/A and nothing runs
 *   SYMBOL_size      uint32_t: the routine's bytes of machine code, for Proc Size where
 *                    the symbol table gives no size (a DLL's never does; ELF's .size does)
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
