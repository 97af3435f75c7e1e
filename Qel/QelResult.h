/*
 * Result codes and the two tests on them, which look at nothing but the sign, so a new code's top
 * bit decides how callers treat it.
 */
#pragma once

#include <cstdint>

// A 32-bit result code: negative is failure, zero or positive is success.
using QelResult = int32_t;

// Lets failure codes be written in hexadecimal with the top bit set: 0x80000005 becomes
// -2147483643.
constexpr QelResult QelCode(uint32_t bits) {
    return static_cast<QelResult>(bits);
}

constexpr QelResult kQelOk = 0;
// Passes QelSucceeded just as kQelOk does; a caller that must tell the two apart has to compare
// the value.
constexpr QelResult kQelNoReplyLeft = 1;
constexpr QelResult kQelNotImplemented = QelCode(0x80000001u);
constexpr QelResult kQelOutOfMemory = QelCode(0x80000002u);
constexpr QelResult kQelInvalidArgument = QelCode(0x80000003u);
constexpr QelResult kQelNoInterface = QelCode(0x80000004u);
constexpr QelResult kQelNullPointer = QelCode(0x80000005u);
constexpr QelResult kQelCancelled = QelCode(0x80000007u);
constexpr QelResult kQelFailed = QelCode(0x80000008u);
constexpr QelResult kQelResetBlocked = QelCode(0x80000009u);
constexpr QelResult kQelIndexOutOfRange = QelCode(0x8000000Cu);
constexpr QelResult kQelUnexpected = QelCode(0x8000FFFFu);
constexpr QelResult kQelNoAggregation = QelCode(0x80040110u);
constexpr QelResult kQelClassNotAvailable = QelCode(0x80040111u);
constexpr QelResult kQelAlreadyInitialized = QelCode(0xA0000066u);
constexpr QelResult kQelNotComplete = QelCode(0xA0000067u);
constexpr QelResult kQelNoHostUnknown = QelCode(0xA0000068u);

constexpr bool QelFailed(QelResult r) {
    return r < 0;
}
constexpr bool QelSucceeded(QelResult r) {
    return r >= 0;
}
