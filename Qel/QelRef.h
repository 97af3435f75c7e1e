#pragma once

#include "Qel/IQelUnknown.h"

#include <utility>

// Holds one reference to an interface: AddRef on copy, Release on destruction. put() serves
// out parameters (the callee's reference is adopted), detach() hands the reference on.
template <class T> class QelRef {
public:
    QelRef() = default;
    // Takes a new reference on `ptr`.
    explicit QelRef(T* ptr) : m_Ptr(ptr) {
        if (m_Ptr) {
            m_Ptr->AddRef();
        }
    }
    // Adopts a reference the caller already owns.
    static QelRef Adopt(T* ptr) {
        QelRef ref;
        ref.m_Ptr = ptr;
        return ref;
    }
    QelRef(const QelRef& other) : QelRef(other.m_Ptr) {}
    QelRef(QelRef&& other) noexcept : m_Ptr(std::exchange(other.m_Ptr, nullptr)) {}
    QelRef& operator=(QelRef other) noexcept {
        std::swap(m_Ptr, other.m_Ptr);
        return *this;
    }
    ~QelRef() { reset(); }

    T* get() const { return m_Ptr; }
    T* operator->() const { return m_Ptr; }
    explicit operator bool() const { return m_Ptr != nullptr; }

    void reset() {
        if (T* old = std::exchange(m_Ptr, nullptr)) {
            old->Release();
        }
    }
    // For out parameters: drops the current reference and lets the callee write a new one.
    T** put() {
        reset();
        return &m_Ptr;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    // Hands the reference to the caller; this holder becomes empty.
    T* detach() { return std::exchange(m_Ptr, nullptr); }

    // QueryInterface into a new holder; `result` (if given) receives the lookup's code.
    template <class U> QelRef<U> query(const QelUID& iid, QelResult* result = nullptr) const {
        QelRef<U> other;
        QelResult r = kQelNullPointer;
        if (m_Ptr) {
            r = m_Ptr->QueryInterface(iid, other.putVoid());
        }
        if (result) {
            *result = r;
        }
        return other;
    }

private:
    T* m_Ptr = nullptr;
};

// QueryInterface that treats a failed lookup or a null answer as a programming error and
// throws the result code (kQelNullPointer for a null pointer), as the worker's contract requires.
template <class U, class T> QelRef<U> QelQueryOrThrow(T* object, const QelUID& iid) {
    if (!object) {
        throw kQelNullPointer;
    }
    QelRef<U> other;
    const QelResult r = object->QueryInterface(iid, other.putVoid());
    if (QelFailed(r)) {
        throw r;
    }
    if (!other) {
        throw kQelNullPointer;
    }
    return other;
}
