#include "StandIns/Services/ScriptPlan.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace TrelService {

namespace {

const char* const kStepKinds[] = {"reply",   "document", "rawHeader", "raw",
                                  "delayMs", "close",    "exit"};

bool IsStep(const QJsonObject& step) {
    for (const char* kind : kStepKinds) {
        if (step.contains(QLatin1String(kind))) {
            return true;
        }
    }
    return false;
}

std::optional<ScriptPlan::Otherwise> OtherwiseFromText(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("index")) {
        return ScriptPlan::Otherwise::Index;
    }
    if (text == QLatin1String("complete")) {
        return ScriptPlan::Otherwise::Complete;
    }
    if (text == QLatin1String("ignore")) {
        return ScriptPlan::Otherwise::Ignore;
    }
    return std::nullopt;
}

} // namespace

bool ScriptPlan::Load(const QString& path, QString* problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read the script %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *problem = QStringLiteral("the script %1 is not a JSON object: %2")
                       .arg(path, parseError.errorString());
        return false;
    }
    const QJsonObject script = document.object();
    const std::optional<Otherwise> otherwise =
        OtherwiseFromText(script.value(QStringLiteral("otherwise")).toString());
    if (!otherwise) {
        *problem = QStringLiteral("\"otherwise\" must be \"index\", \"complete\" or \"ignore\"");
        return false;
    }
    m_Otherwise = *otherwise;
    m_OnConnect = script.value(QStringLiteral("onConnect")).toArray();
    if (!CheckSteps(m_OnConnect, problem)) {
        return false;
    }
    for (const QJsonValue value : script.value(QStringLiteral("rules")).toArray()) {
        const QJsonObject object = value.toObject();
        Rule rule;
        rule.action = object.value(QStringLiteral("action")).toString();
        rule.timesLeft = object.value(QStringLiteral("times")).toInt(-1);
        rule.steps = object.value(QStringLiteral("steps")).toArray();
        if (rule.action.isEmpty()) {
            *problem = QStringLiteral("a rule has no \"action\"");
            return false;
        }
        if (!CheckSteps(rule.steps, problem)) {
            return false;
        }
        m_Rules.append(rule);
    }
    return true;
}

bool ScriptPlan::CheckSteps(const QJsonArray& steps, QString* problem) {
    for (const QJsonValue& step : steps) {
        if (!step.isObject() || !IsStep(step.toObject())) {
            *problem = QStringLiteral("not a step: %1")
                           .arg(QString::fromUtf8(
                               QJsonDocument(QJsonArray{step}).toJson(QJsonDocument::Compact)));
            return false;
        }
    }
    return true;
}

std::optional<QJsonArray> ScriptPlan::TakeSteps(const QString& action) {
    for (Rule& rule : m_Rules) {
        if (rule.action != action || rule.timesLeft == 0) {
            continue;
        }
        if (rule.timesLeft > 0) {
            --rule.timesLeft;
        }
        return rule.steps;
    }
    return std::nullopt;
}

} // namespace TrelService
