/* A library whose start-up code ends the process that loads it, with status 3. */
#include <quendle/routine.h>

#include <stdlib.h>

static void __attribute__((constructor)) Leave(void) { exit(3); }

QUENDLE_EXTERN QUENDLE_EXPORT void widen_never(uint16_t* destination, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = source[i];
}
