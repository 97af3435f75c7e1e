#pragma once

#include "bench/FigureRow.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

// The one table the bench prints, and the same figures as JSON.
class FigureTable {
public:
    void Add(const FigureRow& row);
    // A figure that could not be measured, with the reason.
    void AddFailure(const QString& figure, const QString& reason);
    void Print() const;
    bool WriteJson(const QString& path, const QJsonObject& context) const;
    int Missed() const;

private:
    std::vector<FigureRow> m_Rows;
    QStringList m_Failures;
};
