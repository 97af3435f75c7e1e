/*
 * Points the standard error descriptor at a temporary file until destruction, which restores the
 * saved duplicate.
 */
#include "tests/Security/StderrCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture() {
    if (!m_File.open()) {
        return;
    }
    std::fflush(stderr);
    m_Saved = ::dup(STDERR_FILENO);
    ::dup2(m_File.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
    if (m_Saved < 0) {
        return;
    }
    std::fflush(stderr);
    ::dup2(m_Saved, STDERR_FILENO);
    ::close(m_Saved);
}

QByteArray StderrCapture::Text() {
    std::fflush(stderr);
    // A second handle reads from the start without moving the offset that the writers share.
    QFile file(m_File.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
