// The MMX state ended, for the C++ code after an MMX routine outside the harness.
#include "platform/AsmSupport.h"

        .text
// EMMS: the x87 registers usable again after MMX code.
FUNCTION(EmptyMmxState)
        emms
        ret
FUNCTION_END(SYM(EmptyMmxState))
