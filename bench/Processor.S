// The MMX state ended from C++.
#include "AsmSupport.h"

        .text
// EMMS: the x87 registers usable again after MMX code.
FUNCTION(ClearMmxState)
        emms
        ret
FUNCTION_END(SYM(ClearMmxState))
