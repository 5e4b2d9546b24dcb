#pragma once
// The model keeps its texts as UTF-8 bytes; Qt shows QStrings.

#include <QString>
#include <string_view>

namespace rt::qt {

inline QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace rt::qt
