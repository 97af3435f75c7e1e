#pragma once

#include "bench/BenchSettings.h"
#include "bench/FigureTable.h"

#include "Qel/IQelUnknown.h"

// What every measured figure of bench_transport is given: the host unknown its plug-in clients
// are made with, the counts it runs with and the table it adds its rows to.
class Figure {
public:
    Figure(IQelUnknown* host, const BenchSettings& settings, FigureTable& table)
        : m_Host(host), m_Settings(settings), m_Table(table) {}

protected:
    IQelUnknown* m_Host;
    const BenchSettings& m_Settings;
    FigureTable& m_Table;
};
