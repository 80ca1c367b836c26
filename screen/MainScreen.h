// The built-in main screen, in the layout of a POP screen file. Its body is also the
// source data of the timed conversions.
#pragma once

#include "screen/ScreenImage.h"

extern "C" const quendle::PopScreen MainScreen;
