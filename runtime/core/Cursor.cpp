#include "Cursor.h"

#include "FrontEnd.h"

namespace rt {

namespace {
std::string& current()
{
    static std::string designator;
    return designator;
}
} // namespace

void setCursor(std::string_view designator)
{
    if (current() == designator)
        return;
    current() = designator;
    if (FrontEnd* fe = frontEnd())
        fe->cursorChanged();
}

std::string cursor() { return current(); }

void forgetCursor() { current().clear(); }

} // namespace rt
