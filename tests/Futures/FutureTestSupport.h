#pragma once

#include "Interfaces/ISearchClientSetXMLFutureCompletor.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchFutureCompletor.h"
#include "Qel/QelCreateInstance.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostString.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <typeinfo>
#include <vector>

// The host framework's own host unknown, as a host hands it to the plug-in.
inline QelRef<IQelUnknown> NewHost() {
    return QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
}

// A future made by `creator`, asked for interface `I` under `iid`.
template <class I>
QelRef<I> CreateFuture(QelCreateInstanceFn creator, IQelUnknown* host, const QelUID& iid) {
    QelRef<I> future;
    EXPECT_EQ(creator(host, nullptr, iid, future.putVoid()), kQelOk);
    return future;
}

// The same, held as its class `T` so that the test can also call what the worker calls.
template <class T, class I>
QelRef<T> CreateFutureAs(QelCreateInstanceFn creator, IQelUnknown* host, const QelUID& iid) {
    QelRef<I> typed = CreateFuture<I>(creator, host, iid);
    return QelRef<T>(static_cast<T*>(typed.get()));
}

// A future that keeps no host unknown: only InitializeInstance stores one, and the creators
// always call it, so the class is constructed directly.
template <class T> QelRef<T> MakeHostlessFuture() {
    T* future = new T(nullptr);
    future->InternalAddRef();
    QelLiveObjects::Created(typeid(T));
    return QelRef<T>::Adopt(future);
}

template <class I, class T> QelRef<I> QueryAs(const QelRef<T>& object, const QelUID& iid) {
    QelResult result = kQelOk;
    QelRef<I> other = object.template query<I>(iid, &result);
    EXPECT_EQ(result, kQelOk);
    return other;
}

inline QByteArray TextOf(const QelRef<IQelHostString>& string) {
    return QelHostStringText(string.get());
}

// What `get` of a typed future hands out as a host string is `expected`; a null out pointer is
// refused.
template <class T>
void ExpectHostText(T* future, QelResult (T::*get)(IQelHostString**), const QByteArray& expected) {
    QelRef<IQelHostString> text;
    EXPECT_EQ((future->*get)(text.put()), kQelOk);
    EXPECT_EQ(TextOf(text), expected);
    EXPECT_EQ((future->*get)(nullptr), kQelInvalidArgument);
}

// A reply document as the services write them: the envelope around a "Result" with `action`.
inline QByteArray ReplyDocument(const char* action, const char* payload) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZentSearchReply MessageID=\"7\">"
                      "<Result Action=\"") +
           action + "\">" + payload + "</Result></ZentSearchReply>";
}

// Hands `document` to a typed future, as the worker does with every reply.
template <class T> QelResult GiveReply(const QelRef<T>& future, const QByteArray& document) {
    QelRef<Trel::ISearchClientSetXMLFutureCompletor> completor =
        QueryAs<Trel::ISearchClientSetXMLFutureCompletor>(
            future, Trel::IID_ISearchClientSetXMLFutureCompletor);
    return completor->SetReplyXML(document.constData(), static_cast<uint32_t>(document.size()));
}

template <class T> void Complete(const QelRef<T>& future) {
    QueryAs<Trel::ISearchFutureCompletor>(future, Trel::IID_ISearchFutureCompletor)
        ->SignalCompletion();
}

// Runs every case of a typed future's reply table on a new future: the case's reply is given
// (SetReplyXML answering c.given), the future completed, and what read(future) finds in it
// and its result code compared with the case's.
template <class Case, class Make, class Read>
void ExpectEachReplyCase(const std::vector<Case>& cases, Make make, Read read) {
    QelRef<IQelUnknown> host = NewHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto future = make(host.get());
        EXPECT_EQ(GiveReply(future, c.reply), c.given);
        Complete(future);
        EXPECT_EQ(read(future.get()), c.expected);
        EXPECT_EQ(future->GetResultCode(), c.resultCode);
    }
}

// Runs a call that must not block. One still running after the deadline fails the test, and
// `unblock` (which signals the future it waits on) lets it return so the test can end.
inline QelResult CallPromptly(const std::function<QelResult()>& call,
                              const std::function<void()>& unblock) {
    std::future<QelResult> result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the call blocked";
        unblock();
    }
    return result.get();
}
