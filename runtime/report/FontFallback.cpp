#include "FontFallback.h"

#include <QFont>
#include <QFontInfo>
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

// The desktop's default family may be a name fontconfig stands in for ("Sans Serif"): the
// family it stands for goes first, or every letter would come from the CJK font (and that
// large font would be read before the first window shows).
void fallBackFromTheDefault()
{
    const QFont font = QGuiApplication::font();
    QFont probe = font;
    // A font of its own in the cache: the default's own one is made once its fallback is set.
    probe.setStyleStrategy(QFont::NoFontMerging);
    const QString shown = QFontInfo(probe).family();
    if (!shown.isEmpty() && shown.compare(font.family(), Qt::CaseInsensitive) != 0)
        fallBackTo(font.family(), shown);
    fallBackTo(font.family(), SansFallback);
}
} // namespace

void installFontFallbacks()
{
    fallBackTo(QStringLiteral("Liberation Sans"), SansFallback);
    fallBackTo(QStringLiteral("Liberation Serif"), QStringLiteral("Noto Serif CJK SC"));
    fallBackTo(QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono CJK SC"));
    if (qGuiApp)
        fallBackFromTheDefault();
}

} // namespace rt
