#include "screen/DateStamp.h"

namespace quendle {

void FormatDateStamp() {}

}  // namespace quendle
