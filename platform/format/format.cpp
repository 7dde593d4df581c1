/*
 * Holds the decimal separator in one atomic, a comma until set, readable from any thread.
 */
#include "format/format.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<char16_t> separator{u','};
}

char16_t DecimalSeparator() { return separator.load(); }
void SetDecimalSeparator(char16_t s) { separator.store(s); }

}  // namespace plat
