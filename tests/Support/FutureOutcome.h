#pragma once

#include "Interfaces/ISearchFuture.h"
#include "Qel/QelResult.h"

#include <QByteArray>
#include <QList>

// What a request's future ended with, read the way the host reads it.
namespace TrelTest {

// Waits for the future (failing the test after the deadline), then returns its result code.
QelResult Outcome(Trel::ISearchFuture* future);
// The error message the future hands out through GetErrorInfo; "<no error info>" when it hands
// out none.
QByteArray ErrorText(Trel::ISearchFuture* future);
// Takes every reply document a raw-XML request's future has gathered so far.
QList<QByteArray> Replies(Trel::ISearchFuture* future);

} // namespace TrelTest
