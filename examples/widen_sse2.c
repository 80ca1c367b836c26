/* A routine for the bench in C with SSE2 intrinsics: 16 bytes into 32 a step.
 *     gcc -O2 -msse2 -shared -fPIC -I include -o widen_sse2.so examples/widen_sse2.c
 *     quendle --routine ./widen_sse2.so:widen_sse2 */
#include <emmintrin.h>
#include <quendle/routine.h>

QUENDLE_EXTERN QUENDLE_EXPORT const char widen_sse2_label[] = "Example / C SSE2 intrinsics";
QUENDLE_EXTERN QUENDLE_EXPORT const char widen_sse2_requires[] = "SSE2";

QUENDLE_EXTERN QUENDLE_EXPORT void widen_sse2(uint16_t* destination, const uint8_t* source, uint32_t count) {
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128((const __m128i*)(source + i));
        _mm_storeu_si128((__m128i*)(destination + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128((__m128i*)(destination + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    for (; i < count; ++i) destination[i] = source[i];
}
