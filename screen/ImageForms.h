// The two forms of a screen image into each other (assembly, screen/ImageForms.S): View
// widens a file's body into cells, Save narrows the cells into a body.
#pragma once

#include <cstdint>

extern "C" {

// count 4-byte source groups into count 8-byte destination groups, writing only the low
// byte of each 16-bit destination field.
void WidenBytesScalar(void* destination, const void* source, std::uint32_t count);
// 3600 cells of 4 bytes into 3600 of 2: low byte of character, then of attribute.
void NarrowCells(void* destination, const void* source);

}  // extern "C"
