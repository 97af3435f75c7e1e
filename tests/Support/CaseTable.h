#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace TrelTest {

// A table test on `Fixture`: each row of cases runs as a test of its own.
template <class Fixture, class Case>
class CaseTable : public Fixture, public ::testing::WithParamInterface<Case> {};

namespace Detail {

// Whether `PrintTo(const Case&, std::ostream*)` is declared beside `Case`.
template <class Case, class = void> struct HasPrintTo : std::false_type {};
template <class Case>
struct HasPrintTo<Case, std::void_t<decltype(PrintTo(std::declval<const Case&>(),
                                                     std::declval<std::ostream*>()))>>
    : std::true_type {};

} // namespace Detail

// Names each row's test after the case's `name`.
//
// GoogleTest prints every row when it registers the tests, and ctest names a row's test after
// that print. Without a printer of its own a case prints as its raw bytes: pointers that differ
// from build to build and padding that was never written. So each case type declares
// `void PrintTo(const Case&, std::ostream*)` (its name is enough), and this is checked here.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        static_assert(Detail::HasPrintTo<Case>::value,
                      "declare PrintTo(const Case&, std::ostream*) beside the case type");
        return info.param.name;
    }
};

} // namespace TrelTest
