/* A DLL whose DllMain refuses to start: LoadLibrary fails with the loader's own error. */
#include <quendle/routine.h>

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance, (void)reserved;
    return reason != DLL_PROCESS_ATTACH;
}

QUENDLE_EXTERN QUENDLE_EXPORT void widen_never(uint16_t* destination, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = source[i];
}
