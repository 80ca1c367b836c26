// The routines of BrokenRoutines.c, for the tests that call them directly.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__x86_64__)
// The words come out right first; only then does each of these six load 1 into a register the
// System V convention has the callee keep.
void changes_rbx(uint16_t*, const uint8_t*, uint32_t);
void changes_rbp(uint16_t*, const uint8_t*, uint32_t);
void changes_r12(uint16_t*, const uint8_t*, uint32_t);
void changes_r13(uint16_t*, const uint8_t*, uint32_t);
void changes_r14(uint16_t*, const uint8_t*, uint32_t);
void changes_r15(uint16_t*, const uint8_t*, uint32_t);
#else
void changes_ebx(uint16_t*, const uint8_t*, uint32_t);
void changes_esi(uint16_t*, const uint8_t*, uint32_t);
void changes_edi(uint16_t*, const uint8_t*, uint32_t);
void changes_ebp(uint16_t*, const uint8_t*, uint32_t);
#endif
void changes_all(uint16_t*, const uint8_t*, uint32_t);
void unmasks_mxcsr(uint16_t*, const uint8_t*, uint32_t);
void unmasks_x87(uint16_t*, const uint8_t*, uint32_t);
void sets_direction_flag(uint16_t*, const uint8_t*, uint32_t);
void writes_past_end(uint16_t*, const uint8_t*, uint32_t);
void writes_before_start(uint16_t*, const uint8_t*, uint32_t);
// Pops one stack slot more than the call pushed, 8 bytes on x86-64 and 4 on 32-bit, so a plain C
// caller gets its stack pointer back wrong.
void returns_stack_off(uint16_t*, const uint8_t*, uint32_t);
void slow(uint16_t*, const uint8_t*, uint32_t);
void writes_nothing(uint16_t*, const uint8_t*, uint32_t);
// The call number is a static count that nothing resets, so just the first call in a process
// behaves.
void breaks_later(uint16_t*, const uint8_t*, uint32_t);
// The right widening they all start with.
void quendle_broken_widen(uint16_t*, const uint8_t*, uint32_t);

#ifdef __cplusplus
}
#endif
