// A user's routine called once under watch: what the calling convention has the callee
// keep (the callee-saved registers, the stack pointer, the direction flag, the control
// bits of MXCSR and of the x87 control word), its buffer's guard zones, its source, and
// how long the call took. The probe does this in a child process before a routine is
// trusted with a slot; nothing here survives a routine that faults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "bench/UserSlots.h"

namespace quendle {

#if defined(__x86_64__)
// System V: rbx, rbp, r12-r15, and rsp last.
constexpr std::size_t GuardedRegisterCount = 7;
#else
// cdecl: ebx, esi, edi, ebp, and esp last.
constexpr std::size_t GuardedRegisterCount = 5;
#endif
constexpr std::size_t StackPointerIndex = GuardedRegisterCount - 1;

// The registers' names, in the order of GuardState.
const char* GuardedRegisterName(std::size_t index);

// The record GuardedCall fills (its offsets are fixed in RoutineGuard.S).
struct GuardState {
    std::array<std::uintptr_t, GuardedRegisterCount> Given;     // set before the call; the
                                                                 // stack pointer by the guard
    std::array<std::uintptr_t, GuardedRegisterCount> Returned;  // right after it returned
    std::uint32_t Flags;                                         // EFLAGS after the call
    std::uint32_t MxcsrGiven, MxcsrReturned;
    std::uint16_t X87Given, X87Returned;
};

// A routine's one call must end within this, or the pass would take hours.
constexpr std::uint32_t CallLimitMicroseconds = 50'000;

// What one guarded call found, small and plain so a child can send it to its parent.
struct GuardFindings {
    std::uint32_t ChangedRegisters;  // bit i: GuardedRegisterName(i), the stack pointer excepted
    std::int32_t StackOffset;        // bytes the stack pointer was off after the return
    std::uint32_t MxcsrGiven, MxcsrReturned;
    std::uint16_t X87Given, X87Returned;
    std::uint32_t BytesPastEnd;      // the farthest write past the end of the buffer
    std::uint32_t BytesBeforeStart;  // and before its start
    std::uint32_t CallMicroseconds;  // the fastest of the calls made
    std::uint8_t DirectionFlag;      // left set
    std::uint8_t SourceChanged;
    std::uint8_t MxcsrChanged, X87Changed;
};

// Nothing the convention forbids, and in time.
bool KeptTheRules(const GuardFindings& findings);

// "changed r12 and rbp", "wrote 64 bytes past the end of its buffer", ... joined by "; ":
// what broke, for a message that names the routine before it.
void DescribeFindings(const GuardFindings& findings, char* text, std::size_t size);

// The routine called on the buffers the timed calls use, through the guard: once, and
// again (up to three calls in all) while it was only too slow, so that a call the system
// interrupted does not keep a fast routine out.
GuardFindings CallGuarded(UserRoutineProc routine);

}  // namespace quendle

extern "C" {
// The call itself (assembly): the callee-saved registers loaded from state->Given, the
// routine called with its three arguments, everything it could change read back into
// state and then put right, so the caller goes on whatever the routine did to them.
void GuardedCall(quendle::GuardState* state, quendle::UserRoutineProc routine, void* destination,
                 const void* source, std::uint32_t count);
}
