/*
 * Keeps the cursor designator in the Runtime and tells the front end, if there is one, when
 * setCursor changes it.
 */
#include "Cursor.h"

#include "FrontEnd.h"
#include "Runtime.h"

namespace rt {

namespace {
std::string& current() { return runtime().cursor(); }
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
