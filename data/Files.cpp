#include "data/Files.h"
namespace zavo {
} // namespace zavo
