// The handles the Linux layer gives out: fixed pseudo handles for the console and the
// process, and file descriptors moved above them so that no file is ever mistaken for one.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace platform::posix {

inline HANDLE const ConsoleInputHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x10));
inline HANDLE const ConsoleOutputHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x11));
inline HANDLE const ProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x20));

constexpr std::uintptr_t FileHandleBase = 0x1000;

inline HANDLE HandleOfDescriptor(int fd) {
    return reinterpret_cast<HANDLE>(FileHandleBase + static_cast<std::uintptr_t>(fd));
}

}  // namespace platform::posix
