#pragma once

#include "Tools/trelhost/TrelHostFailure.h"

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
    QString tableName;                        // the JSON key of the rows
    QStringList columns;
    QList<QList<QJsonValue>> rows;
    QString emptyText; // printed instead of an empty table
    // Rows whose last cell is a whole document print as blocks under a heading, not as a table.
    bool documentRows = false;
};

class TrelHostOutput {
public:
    explicit TrelHostOutput(bool json);

    void Print(const TrelHostReport& report);
    // The failure on standard error (and, with --json, as {"error": ...} on standard output).
    void PrintFailure(const TrelHostFailure& failure);

    static QString HexCode(QelResult code);

private:
    void PrintText(const TrelHostReport& report);
    static QString TableText(const TrelHostReport& report);
    static QString DocumentsText(const TrelHostReport& report);
    void PrintJson(const TrelHostReport& report);
    static QString CellText(const QJsonValue& value);

    bool m_Json;
};

} // namespace TrelHost
