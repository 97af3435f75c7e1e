#include "Qel/QelUID.h"
#include "Qel/IQelClassFactory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const QelUID kSample = {
    0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

} // namespace

TEST(QelUID, TextFormGroupsTheNumbersThenTheBytes) {
    const struct {
        QelUID uid;
        const char* text;
    } cases[] = {
        {kSample, "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
        {IID_IQelUnknown, "{00000000-0000-0000-C000-000000000046}"},
        {IID_IQelClassFactory, "{80996EEE-7FCF-11D6-ACA8-00306542A024}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QelUIDToString(c.uid), c.text);
        QelUID parsed{};
        ASSERT_TRUE(QelUIDFromString(c.text, &parsed)) << c.text;
        EXPECT_EQ(parsed, c.uid);
    }
    QelUID parsed{};
    EXPECT_TRUE(QelUIDFromString("00112233-4455-6677-8899-aabbccddeeff", &parsed));
    EXPECT_EQ(parsed, kSample);
}

// The literal is parsed at compile time, by the parser QelUIDFromString uses at run time.
TEST(QelUID, TheLiteralIsTheTextFormAsAConstant) {
    constexpr QelUID upper = "00112233-4455-6677-8899-AABBCCDDEEFF"_uid;
    constexpr QelUID lower = "00112233-4455-6677-8899-aabbccddeeff"_uid;
    static_assert(upper == lower, "either case names the same UID");
    EXPECT_EQ(upper, kSample);
    static_assert("00000000-0000-0000-C000-000000000046"_uid ==
                      QelUID{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
                  "the literal keeps the byte order of the brace form");
}

TEST(QelUID, RejectsTextsThatAreNotUIDs) {
    for (const char* text :
         {"", "{00112233-4455-6677-8899-AABBCCDDEEF}", "{00112233-4455-6677-8899-AABBCCDDEEFG}",
          "{00112233445566778899AABBCCDDEEFF}", "(00112233-4455-6677-8899-AABBCCDDEEFF)"}) {
        QelUID parsed = kSample;
        EXPECT_FALSE(QelUIDFromString(text, &parsed)) << text;
        EXPECT_EQ(parsed, kSample);
    }
}

// The numbers are stored little-endian, as a GUID crosses the binary boundary.
TEST(QelUID, LaidOutAsAGuid) {
    const unsigned char expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(std::memcmp(&kSample, expected, sizeof expected), 0);
}

TEST(QelUID, EqualOnlyWhenEveryByteIs) {
    for (size_t byte = 0; byte < sizeof(QelUID); ++byte) {
        QelUID other = kSample;
        reinterpret_cast<unsigned char*>(&other)[byte] ^= 0x01;
        EXPECT_NE(other, kSample) << byte;
        EXPECT_FALSE(other == kSample) << byte;
    }
    EXPECT_EQ(QelUID(kSample), kSample);
}
