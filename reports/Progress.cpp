#include "reports/Progress.h"

#include "core/Picture.h"

namespace zavo {

namespace {
const rt::Dec Complete(1000, 1); // 100.0
}

void Progress::start(std::int64_t total)
{
    total_ = total;
    done_ = 0;
    percentage_ = rt::Dec(0);
}

bool Progress::add(std::int64_t amount)
{
    done_ += amount;
    if (percentage_.value() >= Complete)
        return false;
    // A total of 0 while records are still being read means the total understated them all:
    // that is past 100 %, not 0 %.
    if (total_ <= 0)
        percentage_ = Complete;
    else
        percentage_ = rt::Dec(done_) / rt::Dec(total_) * rt::Dec(100);
    if (percentage_.value() > Complete)
        percentage_ = Complete;
    return true;
}

// Cut, not rounded: the bar fills the trough only when the text says 100.0.
int Progress::barWidth() const
{
    const rt::Dec p = percentage_.value();
    return static_cast<int>(p.units / rt::pow10(p.places));
}

std::string Progress::text() const { return rt::format(percentage_.value(), "N5.1") + "% Completed"; }

} // namespace zavo
