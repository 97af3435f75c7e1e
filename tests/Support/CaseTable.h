#pragma once

#include <gtest/gtest.h>

#include <string>

namespace TrelTest {

// A table test on `Fixture`: each row of cases runs as a test of its own.
template <class Fixture, class Case>
class CaseTable : public Fixture, public ::testing::WithParamInterface<Case> {};

// Names each row's test after the case's `name`.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

} // namespace TrelTest
