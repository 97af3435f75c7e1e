#pragma once

#include "bench/FigureTable.h"

#include <QString>

// The typed-future parse benchmark's figure (bench_futures_parse, run before this program):
// the search future's SetReplyXML against a bare QXmlStreamReader pass, read from that
// program's JSON output, so the one table has it too.
class FuturesParseFigure {
public:
    FuturesParseFigure(const QString& jsonPath, FigureTable& table)
        : m_JsonPath(jsonPath), m_Table(table) {}

    void Run();

private:
    QString m_JsonPath;
    FigureTable& m_Table;
};
