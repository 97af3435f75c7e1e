/*
 * Collects the rows and failures of a bench run and renders them twice, as aligned text on
 * standard output and as a JSON file. Rows are stored as given; ratio, verdict and target text are
 * worked out from them anew at each output, so the two forms agree. Both keep the order in which
 * the figures were added. Figures that could not be measured stay apart from the rows and come
 * after them.
 */
#include "bench/FigureTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Keeps about three significant digits: 123.4 gives "123", 12.34 gives "12.3", 1.234 gives "1.23"
// and 0.1234 gives "0.123". The sign is set aside only for choosing the decimals.
QString Number(double value) {
    const double magnitude = qAbs(value);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    return QString::number(value, 'f', decimals);
}

QString Cell(const Summary& summary) {
    if (!summary.valid) {
        return QStringLiteral("-");
    }
    return QStringLiteral("%1 [%2..%3]")
        .arg(Number(summary.median), Number(summary.min), Number(summary.max));
}

QString TargetText(const Target& target) {
    switch (target.kind) {
    case Target::Kind::RatioAtMost:
        return QStringLiteral("ratio <= %1").arg(target.limit);
    case Target::Kind::RatioAtLeast:
        return QStringLiteral("ratio >= %1").arg(target.limit);
    case Target::Kind::ValueAtMost:
        return QStringLiteral("<= %1").arg(target.limit);
    case Target::Kind::None:
        break;
    }
    return QString();
}

// An invalid summary becomes an empty object, so that it can be told from a measured 0.
QJsonObject SummaryJson(const Summary& summary) {
    if (!summary.valid) {
        return {};
    }
    return {{QStringLiteral("median"), summary.median},
            {QStringLiteral("min"), summary.min},
            {QStringLiteral("max"), summary.max}};
}

// Needs a width for each cell but the last, which is printed unpadded so that lines are not filled
// up with blanks.
void PrintLine(const QStringList& cells, const QList<int>& widths) {
    QString line;
    for (int i = 0; i < cells.size(); ++i) {
        line +=
            i + 1 < cells.size() ? cells[i].leftJustified(widths[i]) + QLatin1Char(' ') : cells[i];
    }
    std::printf("%s\n", line.toUtf8().constData());
}

} // namespace

void FigureTable::Add(const FigureRow& row) {
    m_Rows.push_back(row);
}

void FigureTable::AddFailure(const QString& figure, const QString& reason) {
    m_Failures << figure + QStringLiteral(": ") + reason;
}

int FigureTable::Missed() const {
    int missed = 0;
    for (const FigureRow& row : m_Rows) {
        // Rows without a target have an empty verdict and do not count, nor do the entries of
        // m_Failures.
        missed += row.Verdict() == QLatin1String("MISSED") ? 1 : 0;
    }
    return missed;
}

void FigureTable::Print() const {
    const QStringList header{
        QStringLiteral("Figure"),   QStringLiteral("Plug-in median [min..max]"),
        QStringLiteral("Baseline"), QStringLiteral("Baseline median [min..max]"),
        QStringLiteral("Ratio"),    QStringLiteral("Target"),
        QStringLiteral("Verdict"),  QStringLiteral("Service mode"),
        QStringLiteral("Counts")};
    // The header is the first line, so it takes part in the widths too. Each row must have as many
    // cells as the header, since the loop below indexes every line by the header's columns.
    QList<QStringList> lines{header};
    for (const FigureRow& row : m_Rows) {
        lines.append({row.figure, Cell(row.plugin), row.baseline, Cell(row.other),
                      row.Ratio() > 0 ? QString::number(row.Ratio(), 'f', 2) : QStringLiteral("-"),
                      TargetText(row.target), row.Verdict(), row.mode, row.counts});
    }
    QList<int> widths;
    for (int column = 0; column < header.size(); ++column) {
        int width = 0;
        for (const QStringList& line : lines) {
            width = qMax(width, line[column].size());
        }
        widths.append(width);
    }
    for (const QStringList& line : lines) {
        PrintLine(line, widths);
    }
    std::printf("\nNotes:\n");
    for (const FigureRow& row : m_Rows) {
        if (!row.note.isEmpty()) {
            std::printf("- %s: %s\n", row.figure.toUtf8().constData(),
                        row.note.toUtf8().constData());
        }
    }
    for (const QString& failure : m_Failures) {
        std::printf("- NOT MEASURED %s\n", failure.toUtf8().constData());
    }
}

bool FigureTable::WriteJson(const QString& path, const QJsonObject& context) const {
    QJsonArray figures;
    for (const FigureRow& row : m_Rows) {
        figures.append(QJsonObject{{QStringLiteral("figure"), row.figure},
                                   {QStringLiteral("plugin"), SummaryJson(row.plugin)},
                                   {QStringLiteral("baseline"), row.baseline},
                                   {QStringLiteral("baselineValue"), SummaryJson(row.other)},
                                   {QStringLiteral("ratio"), row.Ratio()},
                                   {QStringLiteral("target"), TargetText(row.target)},
                                   {QStringLiteral("verdict"), row.Verdict()},
                                   {QStringLiteral("mode"), row.mode},
                                   {QStringLiteral("counts"), row.counts},
                                   {QStringLiteral("note"), row.note}});
    }
    // Works on a copy of the caller's context; a key "figures" or "notMeasured" already in it is
    // replaced.
    QJsonObject root = context;
    root.insert(QStringLiteral("figures"), figures);
    root.insert(QStringLiteral("notMeasured"), QJsonArray::fromStringList(m_Failures));
    QFile file(path);
    // When the file cannot be opened the write is skipped and the result is false; an existing
    // file is overwritten.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(root).toJson()) > 0;
}
