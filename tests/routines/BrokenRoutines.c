/* Routines that widen right and then break one rule of the calling convention (or of
 * their buffer, or of time), as a user's first routine might: the guard must name each,
 * and the harness must survive those that break a rule only on later calls. In the test
 * library and, linked in, in the unit tests. */
#include <quendle/routine.h>

#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

#define EXPORT QUENDLE_EXTERN QUENDLE_EXPORT

/* Called from the assembly below: a plain symbol, not exported. */
#if !defined(_WIN32)
__attribute__((visibility("hidden")))
#endif
void quendle_broken_widen(uint16_t* destination, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = source[i];
}

/* Widens; from the second call on also writes 64 bytes past the end. The call's number. */
#if !defined(_WIN32)
__attribute__((visibility("hidden")))
#endif
uint32_t quendle_broken_widen_counted(uint16_t* destination, const uint8_t* source, uint32_t count) {
    static uint32_t calls;
    quendle_broken_widen(destination, source, count);
    if (++calls > 1) memset(destination + count, 0, 64);
    return calls;
}

EXPORT void writes_past_end(uint16_t* destination, const uint8_t* source, uint32_t count) {
    quendle_broken_widen(destination, source, count);
    memset(destination + count, 0, 64);
}

EXPORT void writes_before_start(uint16_t* destination, const uint8_t* source, uint32_t count) {
    quendle_broken_widen(destination, source, count);
    memset((uint8_t*)destination - 64, 0, 64);
}

/* Right, but 200 ms a call: far over what a call may take. */
EXPORT void slow(uint16_t* destination, const uint8_t* source, uint32_t count) {
    quendle_broken_widen(destination, source, count);
#if defined(_WIN32)
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 200) {
    }
#else
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    do clock_gettime(CLOCK_MONOTONIC, &now);
    while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 200000000L);
#endif
}

/* Writes nothing at all: right only where the words of an earlier routine are still there. */
EXPORT void writes_nothing(uint16_t* destination, const uint8_t* source, uint32_t count) {
    (void)destination, (void)source, (void)count;
}

#define UNUSED __attribute__((unused))
#define NAKED(name) EXPORT __attribute__((naked)) void name(UNUSED uint16_t* d, UNUSED const uint8_t* s, UNUSED uint32_t n)

#if defined(__x86_64__)
/* The widening, called with the stack aligned again, then the fault. */
#define WIDEN_THEN(fault) \
    __asm__("sub $8, %rsp\n call quendle_broken_widen\n add $8, %rsp\n" fault "\n ret")
NAKED(changes_rbx) { WIDEN_THEN("mov $1, %rbx"); }
NAKED(changes_rbp) { WIDEN_THEN("mov $1, %rbp"); }
NAKED(changes_r12) { WIDEN_THEN("mov $1, %r12"); }
NAKED(changes_r13) { WIDEN_THEN("mov $1, %r13"); }
NAKED(changes_r14) { WIDEN_THEN("mov $1, %r14"); }
NAKED(changes_r15) { WIDEN_THEN("mov $1, %r15"); }
NAKED(changes_all) {
    WIDEN_THEN("mov $1, %rbx\n mov $2, %rbp\n mov $3, %r12\n mov $4, %r13\n mov $5, %r14\n mov $6, %r15");
}
NAKED(unmasks_mxcsr) { WIDEN_THEN("push %rax\n stmxcsr (%rsp)\n andl $~0x1F80, (%rsp)\n ldmxcsr (%rsp)\n pop %rax"); }
NAKED(unmasks_x87) { WIDEN_THEN("push %rax\n fnstcw (%rsp)\n andw $~0x3F, (%rsp)\n fnclex\n fldcw (%rsp)\n pop %rax"); }
NAKED(sets_direction_flag) { WIDEN_THEN("std"); }
/* Takes one slot too many off the stack on its way back, as ret $8 does. */
NAKED(returns_stack_off) {
    __asm__("sub $8, %rsp\n call quendle_broken_widen\n add $8, %rsp\n ret $8");
}
/* Right on the first call; from the second on it changes every register it must keep,
 * MXCSR, the x87 control word and the direction flag, writes past its buffer and returns
 * with the stack pointer off. */
NAKED(breaks_later) {
    __asm__("sub $8, %rsp\n call quendle_broken_widen_counted\n add $8, %rsp\n"
            "cmp $1, %eax\n jbe 1f\n"
            "mov $1, %rbx\n mov $2, %rbp\n mov $3, %r12\n mov $4, %r13\n mov $5, %r14\n mov $6, %r15\n"
            "push %rax\n stmxcsr (%rsp)\n andl $~0x1F80, (%rsp)\n ldmxcsr (%rsp)\n"
            "fnstcw (%rsp)\n andw $~0x3F, (%rsp)\n fnclex\n fldcw (%rsp)\n pop %rax\n std\n ret $8\n"
            "1: ret");
}
#else
#define WIDEN_THEN(fault)                                                                     \
    __asm__("pushl 12(%esp)\n pushl 12(%esp)\n pushl 12(%esp)\n call _quendle_broken_widen\n" \
            "add $12, %esp\n" fault "\n ret")
NAKED(changes_ebx) { WIDEN_THEN("mov $1, %ebx"); }
NAKED(changes_esi) { WIDEN_THEN("mov $1, %esi"); }
NAKED(changes_edi) { WIDEN_THEN("mov $1, %edi"); }
NAKED(changes_ebp) { WIDEN_THEN("mov $1, %ebp"); }
NAKED(changes_all) { WIDEN_THEN("mov $1, %ebx\n mov $2, %esi\n mov $3, %edi\n mov $4, %ebp"); }
NAKED(unmasks_mxcsr) { WIDEN_THEN("push %eax\n stmxcsr (%esp)\n andl $~0x1F80, (%esp)\n ldmxcsr (%esp)\n pop %eax"); }
NAKED(unmasks_x87) { WIDEN_THEN("push %eax\n fnstcw (%esp)\n andw $~0x3F, (%esp)\n fnclex\n fldcw (%esp)\n pop %eax"); }
NAKED(sets_direction_flag) { WIDEN_THEN("std"); }
/* As a routine declared __stdcall by mistake: it takes its own argument off the stack. */
NAKED(returns_stack_off) {
    __asm__("pushl 12(%esp)\n pushl 12(%esp)\n pushl 12(%esp)\n call _quendle_broken_widen\n"
            "add $12, %esp\n ret $4");
}
NAKED(breaks_later) {
    __asm__("pushl 12(%esp)\n pushl 12(%esp)\n pushl 12(%esp)\n call _quendle_broken_widen_counted\n"
            "add $12, %esp\n cmp $1, %eax\n jbe 1f\n"
            "mov $1, %ebx\n mov $2, %esi\n mov $3, %edi\n mov $4, %ebp\n"
            "push %eax\n stmxcsr (%esp)\n andl $~0x1F80, (%esp)\n ldmxcsr (%esp)\n"
            "fnstcw (%esp)\n andw $~0x3F, (%esp)\n fnclex\n fldcw (%esp)\n pop %eax\n std\n ret $4\n"
            "1: ret");
}
#endif
