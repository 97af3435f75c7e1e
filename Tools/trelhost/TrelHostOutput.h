#pragma once

#include "Tools/trelhost/TrelHostFailure.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace TrelHost {

// One result to print: a few named values and a table. The same data becomes aligned text for
// a person or one JSON object for a script, so every command prints through one path.
struct TrelHostReport {
    QString command;
    QList<QPair<QString, QJsonValue>> fields; // printed as "name: value" lines
    // The text form of fields whose JSON value is structured (an object), by name.
    QHash<QString, QString> fieldTexts;
    QString tableName; // the JSON key of the rows
    QStringList columns;
    QList<QList<QJsonValue>> rows;
    QString emptyText; // printed instead of an empty table
    // Rows whose last cell is a whole document print as blocks under a heading, not as a table.
    bool documentRows = false;
};

// Text goes out as it comes: the report on standard output, failures on standard error. With
// --json, standard output gets exactly one object when the run ends (Finish): the report, or
// the first failure, in one layout with "command" and "exitCode" in both; failures are still
// also written on standard error as text.
class TrelHostOutput {
public:
    TrelHostOutput(bool json, const QString& command);

    void Print(const TrelHostReport& report);
    // The first failure decides the JSON object; later ones only reach standard error.
    void PrintFailure(const TrelHostFailure& failure);
    // Only on standard error, never in the JSON object.
    static void PrintWarning(const QString& message);
    // Writes the JSON object (with --json); `exitCode` is the process's.
    void Finish(int exitCode);

    static QString HexCode(QelResult code);
    static QString FailureText(const TrelHostFailure& failure);
    // {"command": ..., "exitCode": N, "error": {...}}: what --json prints for a failure.
    static QJsonObject FailureObject(const QString& command, const TrelHostFailure& failure);

private:
    void PrintText(const TrelHostReport& report);
    static QString TableText(const TrelHostReport& report);
    static QString DocumentsText(const TrelHostReport& report);
    static QJsonObject ReportObject(const TrelHostReport& report);
    static QString CellText(const QJsonValue& value);

    bool m_Json;
    QString m_Command;
    bool m_HaveReport = false;
    TrelHostReport m_Report;
    bool m_HaveFailure = false;
    TrelHostFailure m_Failure;
};

} // namespace TrelHost
