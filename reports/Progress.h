#pragma once
// How far a report has come: the progress total and the progress done, in one unit (records or
// bytes, per report), and the percentage that the progress window shows.

#include <cstdint>
#include <string>

#include "core/Decimal.h"

namespace zavo {

class Progress {
public:
    // The text the window shows before the first record is counted (no leading blanks).
    static constexpr char StartText[] = "0.0% Completed";

    // What 100 % stands for; the done amount and the percentage start again at 0.
    void start(std::int64_t total);

    // Counts `amount` more done. Returns true when the percentage was still below 100.0 and
    // has been worked out again, so the window must show it; once it has reached 100.0 it no
    // longer changes, even when the total understated what there was to do.
    bool add(std::int64_t amount);

    rt::Dec percentage() const { return percentage_; }
    // The bar's width in dialog units: the whole percent, so that 100 % fills the 100-unit
    // trough.
    int barWidth() const;
    // The percentage in five positions with one decimal and "% Completed": " 45.3% Completed".
    std::string text() const;

private:
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    // Stored with one decimal place: the quotient is ROUNDED to it, as every store into a
    // packed decimal is.
    rt::Decimal<5, 1> percentage_;
};

} // namespace zavo
