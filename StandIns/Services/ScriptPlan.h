#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace TrelService {

// A test's script of canned steps (the format is in README.md): which requests get which
// steps, what every other request gets, and what a new connection gets.
class ScriptPlan {
public:
    enum class Otherwise { Index, Complete, Ignore };

    // False with *problem set when the file cannot be read or a rule or step is malformed,
    // so a mistyped script fails at start-up instead of answering wrongly.
    bool Load(const QString& path, QString* problem);

    // The steps of the first rule that takes a request with this action; a rule with "times"
    // takes only that many requests over the life of the service.
    std::optional<QJsonArray> TakeSteps(const QString& action);
    Otherwise Fallback() const { return m_Otherwise; }
    const QJsonArray& OnConnect() const { return m_OnConnect; }

private:
    struct Rule {
        QString action;
        int timesLeft = -1; // -1: no limit
        QJsonArray steps;
    };

    static bool CheckSteps(const QJsonArray& steps, QString* problem);

    QList<Rule> m_Rules;
    Otherwise m_Otherwise = Otherwise::Index;
    QJsonArray m_OnConnect;
};

} // namespace TrelService
