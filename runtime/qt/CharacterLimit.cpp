#include "CharacterLimit.h"

#include <algorithm>

namespace rt::qt {

namespace {
int characters(QStringView text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// The index where the whole character ending just before `end` starts.
int characterStart(const QString& text, int end)
{
    return end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate() ? end - 2 : end - 1;
}
} // namespace

QValidator::State CharacterLimit::validate(QString& input, int& cursor) const
{
    int excess = limit_ > 0 ? characters(input) - limit_ : 0;
    if (excess <= 0)
        return Acceptable;
    // What was just typed or pasted lies before the cursor: drop its last characters.
    int from = std::clamp(cursor, 0, int(input.size()));
    for (; excess > 0 && from > 0; --excess)
        from = characterStart(input, from);
    input.remove(from, std::clamp(cursor, 0, int(input.size())) - from);
    cursor = from;
    // Text set with the cursor at its start: keep its first characters.
    for (; excess > 0; --excess)
        input.truncate(characterStart(input, int(input.size())));
    cursor = std::min(cursor, int(input.size()));
    return Acceptable;
}

} // namespace rt::qt
