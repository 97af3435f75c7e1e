#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Sends everything written to this process's standard error, and to that of every process it
// starts meanwhile, to a file for the length of a scope.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    Q_DISABLE_COPY(StderrCapture)

    // What was written so far.
    QByteArray Text();

private:
    QTemporaryFile m_File;
    int m_Saved = -1;
};
