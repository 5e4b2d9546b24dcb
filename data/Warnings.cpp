#include "data/Warnings.h"
namespace zavo {
} // namespace zavo
