/*
 * Tests what the string list accepts, what it hands back and how it counts references when it is
 * part of an outer object. The fixture makes a new list for each test, and its read helper returns
 * copies, so tests on an entry's storage or on an untouched out pointer call GetString themselves.
 * The last two tests do without the fixture because they need other creation arguments: an outer
 * unknown in one, a null host in the other.
 */
#include "Implementation/Orm/TrelSearch/Client/CSearchStringList.h"
#include "Qel/CQelClassFactory.h"
#include "Qel/QelModule.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TrelImpl::CSearchStringList;

class StringListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CSearchStringList::Create(m_Host.get(), nullptr, Trel::IID_ISearchStringList,
                                            m_List.putVoid()),
                  kQelOk);
    }

    // A failed lookup is recorded as a test failure and gives an empty string, because the pointer
    // starts out null. The result alone therefore cannot tell an empty entry from a missing one.
    std::u16string At(uint32_t index) {
        const char16_t* text = nullptr;
        EXPECT_EQ(m_List->GetString(index, &text), kQelOk);
        return text ? std::u16string(text) : std::u16string();
    }

    QelRef<IQelUnknown> m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    QelRef<Trel::ISearchStringList> m_List;
};

TEST_F(StringListTest, AnEmptyListHasNoEntries) {
    EXPECT_EQ(m_List->GetCount(), 0u);
    // The pointer itself is compared later, not its text: a failed lookup must leave the out
    // pointer alone.
    const char16_t* untouched = u"x";
    const char16_t* text = untouched;
    EXPECT_EQ(m_List->GetString(0, &text), kQelIndexOutOfRange);
    EXPECT_EQ(text, untouched);
}

TEST_F(StringListTest, RefusesNullPointers) {
    EXPECT_EQ(m_List->AddString(nullptr), kQelInvalidArgument);
    EXPECT_EQ(m_List->GetCount(), 0u);
    // With one entry in the list index 0 is valid, so the null out pointer is the only reason left
    // to refuse the next call.
    ASSERT_EQ(m_List->AddString(u"a"), kQelOk);
    EXPECT_EQ(m_List->GetString(0, nullptr), kQelInvalidArgument);
}

TEST_F(StringListTest, IndicesAreComparedAsUnsigned) {
    ASSERT_EQ(m_List->AddString(u"a"), kQelOk);
    ASSERT_EQ(m_List->AddString(u"b"), kQelOk);
    const char16_t* text = nullptr;
    // With two entries, 2 is the first index out of range. From 0x80000000 on the values are
    // negative when read as signed, so a signed comparison would let 0xFFFFFFFF through as -1,
    // which is less than 2.
    for (uint32_t index : {2u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(m_List->GetString(index, &text), kQelIndexOutOfRange) << index;
    }
    EXPECT_EQ(At(1), u"b");
}

TEST_F(StringListTest, AnEmptyTextIsAnEntryOfItsOwn) {
    ASSERT_EQ(m_List->AddString(u""), kQelOk);
    ASSERT_EQ(m_List->GetCount(), 1u);
    // Read without At, which would give the same empty string for a null pointer. The entry has to
    // be a real pointer to a terminator.
    const char16_t* text = nullptr;
    ASSERT_EQ(m_List->GetString(0, &text), kQelOk);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], u'\0');
}

TEST_F(StringListTest, TextsComeBackCodeUnitForCodeUnitInOrder) {
    const std::u16string texts[] = {
        u"Harbour/Interview 1",
        u"\xD83C\xDFAC clap \xD83D\xDE00", // surrogate pairs stay as they were added
        u"caf\u00E9 \u4E2D\u6587",
    };
    for (const std::u16string& text : texts) {
        ASSERT_EQ(m_List->AddString(text.c_str()), kQelOk);
    }
    ASSERT_EQ(m_List->GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(At(i), texts[i]) << i;
    }
}

TEST_F(StringListTest, HandsOutItsOwnStorageWhichStaysInPlaceAsTheListGrows) {
    std::u16string source = u"first";
    ASSERT_EQ(m_List->AddString(source.c_str()), kQelOk);
    source[0] = u'F'; // the list keeps a copy
    const char16_t* first = nullptr;
    ASSERT_EQ(m_List->GetString(0, &first), kQelOk);
    // A container that keeps its texts in one growing block would have to move them during so many
    // additions, and the pointer taken above would dangle.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(m_List->AddString(u"more"), kQelOk);
    }
    const char16_t* again = nullptr;
    ASSERT_EQ(m_List->GetString(0, &again), kQelOk);
    EXPECT_EQ(again, first);
    EXPECT_EQ(std::u16string(first), u"first");
}

// An outer object that counts the references taken through the aggregated list.
class CountingOuter : public IQelUnknown {
public:
    QelResult QueryInterface(const QelUID&, void** out) override {
        *out = nullptr;
        return kQelNoInterface;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++count); }
    uint32_t Release() override { return static_cast<uint32_t>(--count); }
    // Starts at 1 for the test's own hold. The object lives on the stack, so Release only counts
    // and deletes nothing.
    int count = 1;
};

TEST(StringListAggregation, CountsInterfaceReferencesOnTheOuterObject) {
    QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    CountingOuter outer;
    QelRef<IQelClassFactory> classFactory;
    ASSERT_EQ(
        CreateClassFactory(CSearchStringList::Create, IID_IQelClassFactory, classFactory.putVoid()),
        kQelOk);
    IQelUnknown* inner = nullptr;
    // When aggregated, creation may only ask for IQelUnknown, since the outer object needs the
    // list's own unknown to control its lifetime. Asking for the list interface directly is
    // refused.
    EXPECT_EQ(classFactory->CreateInstance(host.get(), &outer, Trel::IID_ISearchStringList,
                                           reinterpret_cast<void**>(&inner)),
              kQelNoAggregation);
    ASSERT_EQ(classFactory->CreateInstance(host.get(), &outer, IID_IQelUnknown,
                                           reinterpret_cast<void**>(&inner)),
              kQelOk);
    Trel::ISearchStringList* list = nullptr;
    // The query goes to the inner unknown, but the reference on the interface it returns lands on
    // the outer object: its count goes from 1 to 2, and back to 1 with the release below.
    ASSERT_EQ(inner->QueryInterface(Trel::IID_ISearchStringList, reinterpret_cast<void**>(&list)),
              kQelOk);
    EXPECT_EQ(outer.count, 2);
    EXPECT_EQ(list->AddString(u"bin"), kQelOk);
    list->Release();
    EXPECT_EQ(outer.count, 1);
    // The inner unknown keeps its own count, apart from the outer object's, so this is the last
    // reference and the release returns 0.
    EXPECT_EQ(inner->Release(), 0u);
}

TEST(StringListCreate, ANullHostMakesNothing) {
    const uint32_t before = GetObjectCount();
    QelRef<Trel::ISearchStringList> list;
    EXPECT_EQ(
        CSearchStringList::Create(nullptr, nullptr, Trel::IID_ISearchStringList, list.putVoid()),
        kQelInvalidArgument);
    EXPECT_FALSE(list);
    EXPECT_EQ(GetObjectCount(), before);
}

} // namespace
