/*
 * Does decimal arithmetic on whole units with a count of places. Sums, differences and comparisons
 * first bring both operands to the larger count, so no digits are rounded away; dropping places
 * and dividing both round through roundedQuotient.
 */
#include "Decimal.h"

#include <cstdlib>

namespace rt {

// Holds for n up to 18, the last power of ten that fits 64 bits; 0 or less gives 1.
std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

namespace {
// Rounds num/den to the nearest integer, halves away from zero.
std::int64_t roundedQuotient(__int128 num, __int128 den)
{
    if (den == 0)
        return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    __int128 a = negative ? -num : num;
    // Half the divisor is added before the cut: 25/10 gives (50 + 10) / 20 = 3, and -25/10 gives
    // -3.
    __int128 q = (2 * a + den) / (2 * den);
    return static_cast<std::int64_t>(negative ? -q : q);
}
} // namespace

Dec Dec::rescaled(int newPlaces) const
{
    if (newPlaces == places)
        return *this;
    if (newPlaces > places)
        return Dec(units * pow10(newPlaces - places), newPlaces);
    return Dec(roundedQuotient(units, pow10(places - newPlaces)), newPlaces);
}

double Dec::toDouble() const { return static_cast<double>(units) / static_cast<double>(pow10(places)); }

std::string Dec::text() const
{
    // The sign is kept apart because the whole part can be 0: -50 units at 2 places must read
    // "-0.50".
    const bool negative = units < 0;
    const std::int64_t a = negative ? -units : units;
    std::string whole = std::to_string(a / pow10(places));
    std::string out = negative ? "-" + whole : whole;
    if (places > 0) {
        std::string frac = std::to_string(a % pow10(places));
        // Puts back leading zeros that to_string drops: 5 units at 2 places give "0.05".
        out += "." + std::string(places - frac.size(), '0') + frac;
    }
    return out;
}

Dec operator+(Dec a, Dec b)
{
    const int p = a.places > b.places ? a.places : b.places;
    return Dec(a.rescaled(p).units + b.rescaled(p).units, p);
}

Dec operator-(Dec a, Dec b)
{
    const int p = a.places > b.places ? a.places : b.places;
    return Dec(a.rescaled(p).units - b.rescaled(p).units, p);
}

Dec operator*(Dec a, Dec b)
{
    Dec r(a.units * b.units, a.places + b.places);
    return r.places > 9 ? r.rescaled(9) : r;
}

Dec operator/(Dec a, Dec b)
{
    if (b.units == 0)
        return Dec(0);
    // a/b = (ua / 10^pa) / (ub / 10^pb) = ua * 10^(pb + 9 - pa) / ub, in units of 10^-9.
    constexpr int resultPlaces = 9;
    // Scaled up in 128 bits before dividing: 1/3 becomes 1000000000/3, giving 0.333333333.
    __int128 num = a.units;
    int shift = b.places + resultPlaces - a.places;
    __int128 den = b.units;
    if (shift >= 0)
        num *= pow10(shift);
    else
        den *= pow10(-shift);
    return Dec(roundedQuotient(num, den), resultPlaces);
}

int compare(Dec a, Dec b)
{
    const int p = a.places > b.places ? a.places : b.places;
    const std::int64_t x = a.rescaled(p).units, y = b.rescaled(p).units;
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace rt
