// The widening routines under test and their relatives, in assembly (bench/*.S).
#pragma once

#include <array>
#include <cstdint>

#include "bench/CodeLayout.h"

namespace quendle {

constexpr std::size_t ConversionTargetBytes = 14400;
// Each side of ConversionTarget, right against it.
constexpr std::size_t ConversionGuardBytes = 4096;
using WidenedScreen = std::array<std::uint8_t, ConversionTargetBytes>;

}  // namespace quendle

extern "C" {

// count 4-byte source groups into count 8-byte destination groups; leaves MMX state live.
void WidenBytesMmx(void* destination, const void* source, std::uint32_t count);
// MainScreen's body into ConversionTarget, each with the instruction set of its name.
void WidenBytesSse2();
void WidenBytesSse2Unpack();
void WidenBytesSse41();
void WidenBytesAvx2();
void WidenBytesAvx512Bw();
// The slot "x86 scalar": general-purpose registers only. (View's WidenBytesScalar is no
// timed routine; it is one of the screen image forms, screen/ImageForms.h.)
void WidenBytesX86();
// EMMS: after an MMX routine outside the timing harness, so x87 code is safe again.
void EmptyMmxState();

extern std::uint8_t ConversionTarget[quendle::ConversionTargetBytes];
extern std::uint8_t ConversionGuardBefore[quendle::ConversionGuardBytes];
extern std::uint8_t ConversionGuardAfter[quendle::ConversionGuardBytes];

// The timed routines as this build assembles them.
extern const quendle::RoutineLayout WidenBytesMmxLayout;
extern const quendle::RoutineLayout WidenBytesSse2Layout;

// The code each timed slot runs (routine, harness windows, batch: TIMED_SLOT), <Name>SlotCode
// for bench/Widen<Name>.S, is declared by the build in bench/SlotCodes.h.

}  // extern "C"

namespace quendle {

// The MainScreen body widened by plain C++, made once: what every timed routine must
// leave in ConversionTarget.
const WidenedScreen& ReferenceWidening();

}  // namespace quendle
