// What every timed routine must leave in ConversionTarget, made by plain C++.
#include "bench/Conversion.h"
#include "screen/MainScreen.h"

namespace quendle {

namespace {

WidenedScreen MakeReferenceWidening() {
    WidenedScreen words{};
    for (std::size_t i = 0; i < MainScreen.Body.size(); ++i) {
        words[2 * i] = MainScreen.Body[i];
        words[2 * i + 1] = 0;
    }
    return words;
}

}  // namespace


const WidenedScreen& ReferenceWidening() {
    static const WidenedScreen words = MakeReferenceWidening();
    return words;
}

}  // namespace quendle
