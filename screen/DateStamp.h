#pragma once

namespace quendle {

// Writes the current UTC date and time into the top border, in the current attribute.
void FormatDateStamp();

}  // namespace quendle
