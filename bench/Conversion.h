// The widening routines under test and their relatives, in assembly (bench/*.S).
#pragma once

#include <array>
#include <cstdint>

#include "bench/CodeLayout.h"

namespace quendle {

constexpr std::size_t ConversionTargetBytes = 14400;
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
void WidenBytesX86();
// Writes only the low byte of each 16-bit destination field.
void WidenBytesScalar(void* destination, const void* source, std::uint32_t count);
// 3600 cells of 4 bytes into 3600 of 2: low byte of character, then of attribute.
void NarrowCells(void* destination, const void* source);

extern std::uint8_t ConversionTarget[quendle::ConversionTargetBytes];

// The timed routines as this build assembles them.
extern const quendle::RoutineLayout WidenBytesMmxLayout;
extern const quendle::RoutineLayout WidenBytesSse2Layout;

// The code each timed slot runs: routine, harness windows, batch (TIMED_SLOT).
extern const quendle::TimedCode MmxSlotCode;
extern const quendle::TimedCode Sse2SlotCode;
extern const quendle::TimedCode Sse2UnpackSlotCode;
extern const quendle::TimedCode Sse41SlotCode;
extern const quendle::TimedCode Avx2SlotCode;
extern const quendle::TimedCode Avx512BwSlotCode;
extern const quendle::TimedCode X86SlotCode;

}  // extern "C"

namespace quendle {

// MMX as the processor reports it, asked before the processor is identified.
bool ProcessorHasMmx();
// EMMS: after an MMX routine outside the timing harness, so x87 code is safe again.
void EmptyMmxState();

// The MainScreen body widened by plain C++, made once: what every timed routine must
// leave in ConversionTarget.
const WidenedScreen& ReferenceWidening();

}  // namespace quendle
