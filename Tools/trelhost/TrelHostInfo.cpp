#include "Tools/trelhost/TrelHostInfo.h"

#include "Qel/QelUID.h"
#include "StandIns/Host/QelPluginLoader.h"
#include "Tools/trelhost/TrelHostFailure.h"

#include <QFileInfo>
#include <QJsonArray>

#include <initializer_list>

namespace TrelHost {

namespace {

QString UidText(const QelUID& uid) {
    return QString::fromStdString(QelUIDToString(uid));
}

QString Utf16Text(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Numbers stay numbers in JSON; as text they read "1 0 3 1".
QJsonArray Numbers(std::initializer_list<uint32_t> values) {
    QJsonArray numbers;
    for (const uint32_t value : values) {
        numbers.append(static_cast<double>(value));
    }
    return numbers;
}

} // namespace

TrelHostReport TrelHostInfo::Describe(const QelPluginLoader& loader) {
    TrelHostReport report;
    report.command = QStringLiteral("info");
    AddPluginFields(loader, &report);
    report.tableName = QStringLiteral("components");
    report.columns =
        QStringList{QStringLiteral("index"), QStringLiteral("name"), QStringLiteral("component"),
                    QStringLiteral("class"), QStringLiteral("type"), QStringLiteral("numbers")};
    AddComponentRows(loader, &report);
    FoldSharedColumns(&report);
    return report;
}

// Columns whose value is the same for every component are shown once, as fields.
void TrelHostInfo::FoldSharedColumns(TrelHostReport* report) {
    const QPair<QString, QString> foldable[] = {
        {QStringLiteral("numbers"), QStringLiteral("componentNumbers")},
        {QStringLiteral("type"), QStringLiteral("componentType")}};
    for (const auto& [column, field] : foldable) {
        const int c = report->columns.indexOf(column);
        if (report->rows.isEmpty() || c < 0) {
            continue;
        }
        const QJsonValue first = report->rows.first().at(c);
        bool shared = true;
        for (const auto& row : report->rows) {
            shared = shared && row.at(c) == first;
        }
        if (!shared) {
            continue;
        }
        report->fields.append({field, first});
        report->columns.removeAt(c);
        for (auto& row : report->rows) {
            row.removeAt(c);
        }
    }
}

void TrelHostInfo::AddPluginFields(const QelPluginLoader& loader, TrelHostReport* report) {
    QelUID pluginId{};
    QelUID vendorId{};
    uint32_t first = 0, second = 0, third = 0, fourth = 0;
    const char16_t* name = nullptr;
    const char16_t* vendorName = nullptr;
    const QelResult defined = loader.PluginDescription()->GetPluginDefinition(
        &pluginId, &first, &second, &name, &vendorId, &vendorName, &third, &fourth);
    if (QelFailed(defined)) {
        throw TrelHostFailure{kExitModule, defined,
                              QStringLiteral("the plug-in did not describe itself"), QString()};
    }
    auto& f = report->fields;
    f.append({QStringLiteral("module"), QFileInfo(loader.FileName()).fileName()});
    f.append({QStringLiteral("plugin"), Utf16Text(name)});
    f.append({QStringLiteral("pluginId"), UidText(pluginId)});
    f.append({QStringLiteral("vendor"), Utf16Text(vendorName)});
    f.append({QStringLiteral("vendorId"), UidText(vendorId)});
    f.append({QStringLiteral("numbers"), Numbers({first, second, third, fourth})});
    QelUID attributeId{};
    QelUID typeId{};
    const char16_t* text = nullptr;
    int32_t value = 0;
    for (uint32_t i = 0; QelSucceeded(loader.PluginDescription()->GetPluginAttribute(
             i, &attributeId, &typeId, &text, &value));
         ++i) {
        const QString field = QStringLiteral("attribute%1").arg(i);
        f.append({field, QJsonObject{{QStringLiteral("id"), UidText(attributeId)},
                                     {QStringLiteral("type"), UidText(typeId)},
                                     {QStringLiteral("text"), Utf16Text(text)},
                                     {QStringLiteral("value"), value}}});
        report->fieldTexts.insert(field,
                                  QStringLiteral("%1 %2 \"%3\" %4")
                                      .arg(UidText(attributeId), UidText(typeId), Utf16Text(text))
                                      .arg(value));
    }
}

void TrelHostInfo::AddComponentRows(const QelPluginLoader& loader, TrelHostReport* report) {
    for (uint32_t index = 0; index < loader.ComponentCount(); ++index) {
        IQelComponentDescription* component = loader.ComponentDescription(index);
        QelUID componentId{};
        QelUID classId{};
        QelUID typeId{};
        const char16_t* name = nullptr;
        uint32_t first = 0, second = 0;
        if (QelFailed(component->GetComponentIdentity(&componentId, &classId, &name)) ||
            QelFailed(component->GetComponentType(&typeId, &first, &second))) {
            continue;
        }
        report->rows.append({static_cast<double>(index), Utf16Text(name), UidText(componentId),
                             UidText(classId), UidText(typeId), Numbers({first, second})});
    }
}

} // namespace TrelHost
