// Window and report definitions: any JSON is built or refused with a DefinitionError, never
// anything worse. Takes a definition module ({"windows": {...}, "reports": {...}}) as the
// program stores it, or one definition on its own.

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

#include "core/Definitions.h"
#include "report/ReportDefinition.h"

namespace {

void window(const QJsonObject& definition)
{
    try {
        rt::parseWindowDefinition(definition.toVariantMap(), "FUZZ$window");
    } catch (const rt::DefinitionError&) {
    }
}

void report(const QJsonObject& definition)
{
    try {
        rt::parseReportDefinition(definition, "FUZZ$fuzz", "FUZZ$REPORT");
    } catch (const rt::DefinitionError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv); // a report measures its texts in its fonts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!doc.isObject())
        return 0;
    const QJsonObject module = doc.object();
    for (const QJsonValue& w : module.value("windows").toObject())
        window(w.toObject());
    for (const QJsonValue& r : module.value("reports").toObject())
        report(r.toObject());
    window(module);
    report(module);
    return 0;
}
