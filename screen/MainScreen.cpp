#include "screen/MainScreen.h"

extern "C" constinit const quendle::PopScreen MainScreen{quendle::WholeScreenHeader, {}};
