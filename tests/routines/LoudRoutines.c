/* A library whose start-up code writes to standard output, as a debugging printf left in
 * a constructor does: none of it may reach the bench's report or JSON. */
#include <quendle/routine.h>

#include <stdio.h>

static void __attribute__((constructor)) Greet(void) {
    printf("loud routines: loaded\n");
    fflush(stdout);
    printf("loud routines: still in the buffer\n");
}

QUENDLE_EXTERN QUENDLE_EXPORT void widen_loud(uint16_t* destination, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = source[i];
}
