#pragma once

#include "Qel/QelResult.h"

#include <new>

// The answer of a slot whose body threw: no exception may cross into the host, whose code may
// be built by another compiler with another way of unwinding. Called only inside a catch
// handler; a thrown result code is the answer as it stands, a failed allocation is out of
// memory, anything else is unexpected. Slots use it as a function-try-block:
//
//     QelResult CThing::Slot(...) try {
//         ...
//     } catch (...) {
//         return QelCaughtResult();
//     }
inline QelResult QelCaughtResult() noexcept {
    try {
        throw;
    } catch (QelResult code) {
        return code;
    } catch (const std::bad_alloc&) {
        return kQelOutOfMemory;
    } catch (...) {
        return kQelUnexpected;
    }
}
