#include "FontFallback.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>

namespace rt {

namespace {
const QString SansFallback = QStringLiteral("Noto Sans CJK SC");

void fallBackTo(const QString& family, const QString& fallback)
{
    if (!QFont::substitutes(family).contains(fallback))
        QFont::insertSubstitution(family, fallback);
}
} // namespace

void installFontFallbacks()
{
    fallBackTo(QStringLiteral("Liberation Sans"), SansFallback);
    fallBackTo(QStringLiteral("Liberation Serif"), QStringLiteral("Noto Serif CJK SC"));
    fallBackTo(QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono CJK SC"));
    if (qGuiApp)
        fallBackTo(QGuiApplication::font().family(), SansFallback);
}

} // namespace rt
