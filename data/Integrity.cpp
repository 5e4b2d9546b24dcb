#include "data/Integrity.h"
namespace zavo {
} // namespace zavo
