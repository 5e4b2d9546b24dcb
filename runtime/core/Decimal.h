#pragma once
// Packed decimals: numbers with a fixed count of digits and decimal places.
//
// Arithmetic on `Dec` values is exact for +, - and *; a division keeps nine decimal places.
// Storing a value into a `Decimal<Digits, Places>` ROUNDS it (half away from zero) to the
// destination's places. A value too large for the destination's digits is clamped to the
// largest value it can hold (9.99 for Decimal<3,2>), so no result ever wraps around.

#include <cstdint>
#include <string>

namespace rt {

// An exact decimal value: units / 10^places.
struct Dec {
    std::int64_t units = 0;
    int places = 0;

    Dec() = default;
    Dec(std::int64_t whole) : units(whole), places(0) {}
    Dec(std::int64_t u, int p) : units(u), places(p) {}

    // The value rounded (half away from zero) to `newPlaces` decimal places.
    Dec rescaled(int newPlaces) const;
    // The value rounded to a whole number.
    std::int64_t whole() const { return rescaled(0).units; }
    double toDouble() const;
    // Plain text with `places` decimals, e.g. "45.3", "-0.50", "83".
    std::string text() const;
};

Dec operator+(Dec a, Dec b);
Dec operator-(Dec a, Dec b);
Dec operator*(Dec a, Dec b);
Dec operator/(Dec a, Dec b); // division by zero gives 0
int compare(Dec a, Dec b);
inline bool operator==(Dec a, Dec b) { return compare(a, b) == 0; }
inline bool operator<(Dec a, Dec b) { return compare(a, b) < 0; }
inline bool operator>(Dec a, Dec b) { return compare(a, b) > 0; }
inline bool operator<=(Dec a, Dec b) { return compare(a, b) <= 0; }
inline bool operator>=(Dec a, Dec b) { return compare(a, b) >= 0; }

std::int64_t pow10(int n);

template <int Digits, int Places>
class Decimal {
    static_assert(Digits > 0 && Places >= 0 && Places <= Digits && Digits <= 18);

public:
    static constexpr int digits = Digits;
    static constexpr int places = Places;

    Decimal() = default;
    Decimal(Dec v) { *this = v; }
    Decimal(std::int64_t whole) { *this = Dec(whole); }

    Decimal& operator=(Dec v)
    {
        const std::int64_t limit = pow10(Digits) - 1;
        std::int64_t u = v.rescaled(Places).units;
        if (u > limit)
            u = limit;
        if (u < -limit)
            u = -limit;
        units_ = u;
        return *this;
    }

    Dec value() const { return Dec(units_, Places); }
    operator Dec() const { return value(); }
    std::int64_t whole() const { return value().whole(); }
    double toDouble() const { return value().toDouble(); }
    std::string text() const { return value().text(); }

private:
    std::int64_t units_ = 0;
};

} // namespace rt
