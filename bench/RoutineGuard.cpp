/*
 * Calls a routine through the assembly guard with known values in the registers it must keep, then
 * compares what came back and looks for stray writes around its buffer and in its source.
 * CallGuarded drives this: it copies the source, has CallOnce make and judge each call, and
 * repeats only calls that were merely slow. The findings are plain numbers, which KeptTheRules
 * turns into a verdict and DescribeFindings into text.
 */
#include "bench/RoutineGuard.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "bench/Conversion.h"
#include "bench/TimedEntries.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "sysinfo/CpuIdentification.h"
#include "sysinfo/InstructionSets.h"

namespace quendle {

namespace {

#if defined(__x86_64__)
// The order is shared with GuardState and the bits of ChangedRegisters; the stack pointer stays
// last, at StackPointerIndex.
constexpr std::array<const char*, GuardedRegisterCount> RegisterNames{"rbx", "rbp", "r12", "r13", "r14", "r15", "rsp"};
// The assembly uses these offsets as fixed numbers, so a moved field has to stop the build: seven
// registers of 8 bytes put Returned at 56 and Flags at 112.
static_assert(offsetof(GuardState, Returned) == 56 && offsetof(GuardState, Flags) == 112 &&
              offsetof(GuardState, MxcsrGiven) == 116 && offsetof(GuardState, X87Given) == 124);
// A value no routine leaves in a register by chance, one for each.
constexpr std::uintptr_t CanaryBase = 0x51C0'FFEE'0000'0000u;
#else
constexpr std::array<const char*, GuardedRegisterCount> RegisterNames{"ebx", "esi", "edi", "ebp", "esp"};
static_assert(offsetof(GuardState, Returned) == 20 && offsetof(GuardState, Flags) == 40 &&
              offsetof(GuardState, MxcsrGiven) == 44 && offsetof(GuardState, X87Given) == 52);
constexpr std::uintptr_t CanaryBase = 0x51C0'0000u;
#endif

constexpr std::uint32_t DirectionFlag = 1u << 10;
// The control bits; the exception flags below them are the callee's to change.
constexpr std::uint32_t MxcsrControlBits = 0xFFC0;
// Masks, precision and rounding; the rest is reserved.
constexpr std::uint16_t X87ControlBits = 0x1F3F;
// The calls made while one is only too slow, and the time after which none is tried again.
constexpr int MostCalls = 3;
constexpr std::uint64_t RetryWithinMicroseconds = 1'000'000;

// The farthest byte written into a zone, counted from the buffer's edge.
std::uint32_t ReachPastEnd() {
    // Scans from the far end, so the first altered byte met is the farthest: with bytes 0 to 63
    // overwritten it returns 64.
    for (std::size_t i = ConversionGuardBytes; i > 0; --i)
        if (ConversionGuardAfter[i - 1] != GuardZoneByte) return static_cast<std::uint32_t>(i);
    return 0;
}

std::uint32_t ReachBeforeStart() {
    // This zone touches the buffer with its last byte, so index 0 is the farthest and the distance
    // is counted back from the zone's end.
    for (std::size_t i = 0; i < ConversionGuardBytes; ++i)
        if (ConversionGuardBefore[i] != GuardZoneByte) return static_cast<std::uint32_t>(ConversionGuardBytes - i);
    return 0;
}

std::uint64_t NowMicroseconds() {
    std::int64_t count = 0, frequency = 0;
    if (!platform::QueryPerformanceCounter(&count) || !platform::QueryPerformanceFrequency(&frequency) ||
        frequency <= 0)
        return 0;
    const auto c = static_cast<std::uint64_t>(count), f = static_cast<std::uint64_t>(frequency);
    // Whole seconds and the remainder are scaled apart, since count times 1,000,000 could overflow
    // on a long-running clock. 25,000,000 counts at 10,000,000 a second give 2,000,000 + 500,000.
    return c / f * 1'000'000 + c % f * 1'000'000 / f;
}

GuardFindings CallOnce(UserRoutineProc routine, const PackedScreen& before) {
    GuardState state{};
    // Each register gets its own value, ending in 1111, 2222 and so on, so two registers swapped
    // by the routine show up as well.
    for (std::size_t i = 0; i < GuardedRegisterCount; ++i) state.Given[i] = CanaryBase + 0x1111 * (i + 1);
    MarkConversionTarget();
    const std::uint64_t start = NowMicroseconds();
    GuardedCall(&state, routine, ConversionTarget, MainScreen.Body.data(), static_cast<std::uint32_t>(MainScreen.Body.size()));
    const std::uint64_t took = NowMicroseconds() - start;

    GuardFindings findings{};
    // Bit i stands for register i: on x86-64, rbx and r12 changed give 0x5.
    for (std::size_t i = 0; i < StackPointerIndex; ++i)
        if (state.Returned[i] != state.Given[i]) findings.ChangedRegisters |= 1u << i;
    findings.StackOffset = static_cast<std::int32_t>(static_cast<std::intptr_t>(state.Returned[StackPointerIndex]) -
                                                     static_cast<std::intptr_t>(state.Given[StackPointerIndex]));
    findings.DirectionFlag = (state.Flags & DirectionFlag) != 0;
    findings.MxcsrGiven = state.MxcsrGiven;
    findings.MxcsrReturned = state.MxcsrReturned;
    // XOR leaves the bits that differ and the mask drops the exception flags: 0x1F80 to 0x1FA1 is
    // no change, 0x1F80 to 0x9F80 is one.
    findings.MxcsrChanged = ((state.MxcsrGiven ^ state.MxcsrReturned) & MxcsrControlBits) != 0;
    findings.X87Given = state.X87Given;
    findings.X87Returned = state.X87Returned;
    findings.X87Changed = ((state.X87Given ^ state.X87Returned) & X87ControlBits) != 0;
    findings.BytesPastEnd = ReachPastEnd();
    findings.BytesBeforeStart = ReachBeforeStart();
    findings.SourceChanged = std::memcmp(before.data(), MainScreen.Body.data(), before.size()) != 0;
    findings.CallMicroseconds = took < 0xFFFFFFFFu ? static_cast<std::uint32_t>(took) : 0xFFFFFFFFu;
    return findings;
}

// Time is left out here, so that CallGuarded can tell a broken rule, which is final, from a slow
// call, which may be repeated.
bool KeptTheConvention(const GuardFindings& f) {
    return f.ChangedRegisters == 0 && f.StackOffset == 0 && f.DirectionFlag == 0 && f.MxcsrChanged == 0 &&
           f.X87Changed == 0 && f.BytesPastEnd == 0 && f.BytesBeforeStart == 0 && f.SourceChanged == 0;
}

// Appends to text, "; " between the parts.
class Description {
public:
    Description(char* text, std::size_t size) : text_(text), size_(size) {
        if (size_ != 0) text_[0] = '\0';
    }
    template <typename... Values>
    void Add(const char* format, Values... values) {
        if (length_ != 0) Put("; ");
        Put(format, values...);
    }
    template <typename... Values>
    void Put(const char* format, Values... values) {
        // Stops once only the terminating zero fits; written as a sum, the test also holds for a
        // size of 0.
        if (length_ + 1 >= size_) return;
        const int n = std::snprintf(text_ + length_, size_ - length_, format, values...);
        // snprintf returns the length it wanted, not what it wrote, so the sum is capped: size 16,
        // length 10 and a wanted 9 give 15, and later parts are dropped.
        if (n > 0) length_ = std::min(size_ - 1, length_ + static_cast<std::size_t>(n));
    }

private:
    char* text_;
    std::size_t size_;
    std::size_t length_ = 0;
};

}  // namespace

const char* GuardedRegisterName(std::size_t index) {
    return index < RegisterNames.size() ? RegisterNames[index] : "?";
}

bool KeptTheRules(const GuardFindings& findings) {
    return KeptTheConvention(findings) && findings.CallMicroseconds <= CallLimitMicroseconds;
}

void DescribeFindings(const GuardFindings& f, char* text, std::size_t size) {
    Description out(text, size);
    int changed = 0, total = 0;
    // The total is needed beforehand to know which name is last: three changed registers read
    // "rbx, r12 and r15".
    for (std::size_t i = 0; i < StackPointerIndex; ++i) total += (f.ChangedRegisters >> i) & 1;
    for (std::size_t i = 0; i < StackPointerIndex; ++i) {
        if ((f.ChangedRegisters & (1u << i)) == 0) continue;
        if (changed == 0) out.Add("changed %s", GuardedRegisterName(i));
        else out.Put(changed + 1 == total ? " and %s" : ", %s", GuardedRegisterName(i));
        ++changed;
    }
    if (f.StackOffset != 0)
        out.Add("returned with the stack pointer %ld bytes %s", static_cast<long>(f.StackOffset < 0 ? -f.StackOffset : f.StackOffset),
                f.StackOffset < 0 ? "too low" : "too high");
    if (f.DirectionFlag != 0) out.Add("left the direction flag set");
    if (f.MxcsrChanged != 0)
        out.Add("changed MXCSR from 0x%04lX to 0x%04lX", static_cast<unsigned long>(f.MxcsrGiven),
                static_cast<unsigned long>(f.MxcsrReturned));
    if (f.X87Changed != 0)
        out.Add("changed the x87 control word from 0x%04X to 0x%04X", static_cast<unsigned>(f.X87Given),
                static_cast<unsigned>(f.X87Returned));
    if (f.BytesPastEnd != 0)
        out.Add("wrote %lu bytes past the end of its buffer", static_cast<unsigned long>(f.BytesPastEnd));
    if (f.BytesBeforeStart != 0)
        out.Add("wrote %lu bytes before the start of its buffer", static_cast<unsigned long>(f.BytesBeforeStart));
    if (f.SourceChanged != 0) out.Add("changed the bytes it reads");
    // Slowness is mentioned only when nothing else broke. Adding 500 rounds to the nearest
    // millisecond: 50,600 microseconds read as 51 ms.
    if (KeptTheConvention(f) && f.CallMicroseconds > CallLimitMicroseconds)
        out.Add("took %lu ms for one call (a call may take %lu ms)",
                static_cast<unsigned long>((f.CallMicroseconds + 500) / 1000),
                static_cast<unsigned long>(CallLimitMicroseconds / 1000));
}

GuardFindings CallGuarded(UserRoutineProc routine) {
    KnowMxcsr();
    // One static copy serves every guarded call, so two must not overlap.
    static PackedScreen before{};
    before = MainScreen.Body;
    const std::uint64_t start = NowMicroseconds();
    GuardFindings fastest{};
    for (int call = 0; call < MostCalls; ++call) {
        const GuardFindings findings = CallOnce(routine, before);
        // A breach ends the trial at once: a later good call must not hide it.
        if (!KeptTheConvention(findings)) return findings;
        // The first call is taken unconditionally, because the zeroed findings would otherwise win
        // with a time of 0.
        if (call == 0 || findings.CallMicroseconds < fastest.CallMicroseconds) fastest = findings;
        // Stops when one call was fast enough or a second has gone by: at 600 ms a call, the
        // second call is the last.
        if (fastest.CallMicroseconds <= CallLimitMicroseconds || NowMicroseconds() - start > RetryWithinMicroseconds)
            break;
    }
    return fastest;
}

}  // namespace quendle
