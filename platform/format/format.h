// The process-wide number format settings of the user (the decimal
// separator that float-to-text conversions write). German users write the
// comma; a test or the host may set another one.
#pragma once

namespace plat {

char16_t DecimalSeparator();
void SetDecimalSeparator(char16_t separator);

}  // namespace plat
