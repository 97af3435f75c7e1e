#include "Tools/trelhost/TrelHostOutput.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace TrelHost {

namespace {

void Write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Numbers line up on the right, texts on the left.
QString Pad(const QString& text, int width, bool number) {
    return number ? text.rightJustified(width) : text.leftJustified(width);
}

} // namespace

TrelHostOutput::TrelHostOutput(bool json, const QString& command)
    : m_Json(json), m_Command(command) {}

void TrelHostOutput::Print(const TrelHostReport& report) {
    if (m_Json) {
        m_Report = report;
        m_HaveReport = true;
    } else {
        PrintText(report);
    }
}

void TrelHostOutput::PrintFailure(const TrelHostFailure& failure) {
    Write(stderr, FailureText(failure) + QLatin1Char('\n'));
    if (!m_HaveFailure) {
        m_Failure = failure;
        m_HaveFailure = true;
    }
}

void TrelHostOutput::PrintWarning(const QString& message) {
    Write(stderr, QStringLiteral("trelhost: %1\n").arg(message));
}

void TrelHostOutput::Finish(int exitCode) {
    if (!m_Json) {
        return;
    }
    QJsonObject root;
    if (m_HaveFailure) {
        root = FailureObject(m_Command, m_Failure);
    } else {
        root = ReportObject(m_Report);
        root.insert(QStringLiteral("command"), m_HaveReport ? m_Report.command : m_Command);
    }
    root.insert(QStringLiteral("exitCode"), exitCode);
    Write(stdout, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
}

QString TrelHostOutput::FailureText(const TrelHostFailure& failure) {
    QString text = QStringLiteral("trelhost: %1").arg(failure.message);
    if (failure.code != 0) {
        text += QStringLiteral(" (%1)").arg(HexCode(failure.code));
    }
    if (!failure.detail.isEmpty()) {
        text += QStringLiteral(": %1").arg(failure.detail);
    }
    return text;
}

// The result code as the number it is (its 32 bits unsigned, as hex shows them) and as the hex
// text that the messages show.
QJsonObject TrelHostOutput::FailureObject(const QString& command, const TrelHostFailure& failure) {
    QJsonObject error{{QStringLiteral("message"), failure.message}};
    if (failure.code != 0) {
        error.insert(QStringLiteral("code"),
                     static_cast<double>(static_cast<uint32_t>(failure.code)));
        error.insert(QStringLiteral("codeHex"), HexCode(failure.code));
    }
    if (!failure.detail.isEmpty()) {
        error.insert(QStringLiteral("detail"), failure.detail);
    }
    return QJsonObject{{QStringLiteral("command"), command},
                       {QStringLiteral("exitCode"), failure.exitCode},
                       {QStringLiteral("error"), error}};
}

QString TrelHostOutput::HexCode(QelResult code) {
    return QStringLiteral("0x") + QString::number(static_cast<uint32_t>(code), 16)
                                      .toUpper()
                                      .rightJustified(8, QLatin1Char('0'));
}

void TrelHostOutput::PrintText(const TrelHostReport& report) {
    QString text;
    for (const auto& field : report.fields) {
        const QString value = report.fieldTexts.contains(field.first)
                                  ? report.fieldTexts.value(field.first)
                                  : CellText(field.second);
        text += QStringLiteral("%1: %2\n").arg(field.first, value);
    }
    if (report.rows.isEmpty()) {
        if (!report.emptyText.isEmpty()) {
            text += report.emptyText + QLatin1Char('\n');
        }
    } else {
        text += report.documentRows ? DocumentsText(report) : TableText(report);
    }
    Write(stdout, text);
}

QString TrelHostOutput::DocumentsText(const TrelHostReport& report) {
    QString text;
    for (const auto& row : report.rows) {
        QStringList heading;
        for (int c = 0; c + 1 < row.size() && c < report.columns.size(); ++c) {
            heading.append(QStringLiteral("%1 %2").arg(report.columns[c], CellText(row[c])));
        }
        text += QStringLiteral("--- %1\n%2\n")
                    .arg(heading.join(QStringLiteral(", ")), CellText(row.last()));
    }
    return text;
}

QString TrelHostOutput::TableText(const TrelHostReport& report) {
    QString text;
    QList<int> widths;
    QList<bool> numeric;
    for (const QString& column : report.columns) {
        widths.append(column.size());
        numeric.append(true);
    }
    for (const auto& row : report.rows) {
        for (int c = 0; c < row.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], CellText(row[c]).size());
            numeric[c] = numeric[c] && row[c].isDouble();
        }
    }
    auto line = [&](const QStringList& cells) {
        QStringList padded;
        for (int c = 0; c < cells.size(); ++c) {
            padded.append(Pad(cells[c], widths[c], numeric[c]));
        }
        QString joined = padded.join(QStringLiteral("  "));
        while (joined.endsWith(QLatin1Char(' '))) {
            joined.chop(1);
        }
        return joined + QLatin1Char('\n');
    };
    text += line(report.columns);
    QStringList rule;
    for (int width : widths) {
        rule.append(QString(width, QLatin1Char('-')));
    }
    text += rule.join(QStringLiteral("  ")) + QLatin1Char('\n');
    for (const auto& row : report.rows) {
        QStringList cells;
        for (const QJsonValue& value : row) {
            cells.append(CellText(value));
        }
        text += line(cells);
    }
    return text;
}

QJsonObject TrelHostOutput::ReportObject(const TrelHostReport& report) {
    QJsonObject root;
    for (const auto& field : report.fields) {
        root.insert(field.first, field.second);
    }
    if (!report.tableName.isEmpty()) {
        QJsonArray rows;
        for (const auto& row : report.rows) {
            QJsonObject object;
            for (int c = 0; c < row.size() && c < report.columns.size(); ++c) {
                object.insert(report.columns[c], row[c]);
            }
            rows.append(object);
        }
        root.insert(report.tableName, rows);
    }
    return root;
}

QString TrelHostOutput::CellText(const QJsonValue& value) {
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'f', 0);
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    }
    if (value.isArray()) {
        QStringList parts;
        for (const QJsonValue part : value.toArray()) {
            parts.append(CellText(part));
        }
        return parts.join(QLatin1Char(' '));
    }
    return value.toString();
}

} // namespace TrelHost
