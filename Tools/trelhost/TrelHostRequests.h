#pragma once

#include "Interfaces/ISearchClient.h"
#include "Qel/QelRef.h"
#include "Tools/trelhost/TrelHostOutput.h"
#include "Tools/trelhost/TrelHostWaiter.h"

#include <QString>

namespace TrelHost {

// The request commands, one per method: each makes its request on a connected client, waits
// for the future and turns the typed results into a report. A refusal or a failed request
// throws a TrelHostFailure.
class TrelHostRequests {
public:
    TrelHostRequests(Trel::ISearchClient* client, TrelHostWaiter& waiter);

    TrelHostReport Search(const QString& text, bool bins, bool scripts);
    TrelHostReport Stats(bool update);
    TrelHostReport GetProperty(const QString& name);
    TrelHostReport SetProperty(const QString& name, const QString& value);
    TrelHostReport Action(const QString& name);
    // `file` "-" is standard input.
    TrelHostReport Xml(const QString& file);

    // Throws when an operation refused to make its request.
    static void CheckMade(QelResult result, const char* operation);

private:
    static QByteArray ReadRequestDocument(const QString& path);
    static QByteArray ReadStandardInput();
    static QString WhySendXmlRefuses(const QByteArray& document);
    // Returns once the request `operation` made has completed; throws when it was refused, or
    // as TrelHostWaiter::Wait does.
    void Await(QelResult made, const QelRef<Trel::ISearchFuture>& future, const char* operation,
               const QString& what);
    // Awaits the request and hands out the typed side of its results: every request future
    // answers its own typed interface, under `Typed::kUID`.
    template <class Typed>
    QelRef<Typed> AwaitResults(QelResult made, const QelRef<Trel::ISearchFuture>& future,
                               const char* operation, const QString& what);
    static TrelHostReport Done(const QString& command, QList<QPair<QString, QJsonValue>> fields);

    Trel::ISearchClient* m_Client;
    TrelHostWaiter& m_Waiter;
};

} // namespace TrelHost
