// The simple vector: growth by increment, reserve, copies, guarded access.
#include <gtest/gtest.h>

#include "AW_Vectors.h"
#include "UTL_Assert.h"
#include "assert_box.h"

namespace {

// An empty vector has no array. The first Add allocates 16 slots and the 17th grows the array to
// 32, so capacity grows by a fixed increment rather than doubling.
TEST(SimpleVector, GrowsByTheIncrement) {
    AW::CIntVector v;
    EXPECT_EQ(v.GetCount(), 0);
    EXPECT_EQ(v.GetCapacity(), 0);
    EXPECT_EQ(v.Data(), nullptr);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 17; ++i) {
        v.Add(i * 10);
        capacities.push_back(v.GetCapacity());
    }
    EXPECT_EQ(capacities[0], 16);
    EXPECT_EQ(capacities[15], 16);
    EXPECT_EQ(capacities[16], 32);
    ASSERT_EQ(v.GetCount(), 17);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(v[i], i * 10);

    // Built with capacity 1: 1, 17, 33.
    AW::CIntVector one(1);
    // A capacity given to the constructor is allocated exactly. The second Add then grows 1 to 17,
    // and the 18th item grows 17 to 33.
    EXPECT_EQ(one.GetCapacity(), 1);
    one.Add(5);
    EXPECT_EQ(one.GetCapacity(), 1);
    one.Add(6);
    EXPECT_EQ(one.GetCapacity(), 17);
    for (int i = 0; i < 16; ++i) one.Add(i);
    EXPECT_EQ(one.GetCapacity(), 33);
    EXPECT_EQ(one[0], 5);
    EXPECT_EQ(one[1], 6);
}

TEST(SimpleVector, ReserveNeverShrinks) {
    // Capacity 8 and growth increment 4. Reserving zero, a negative size or anything up to the
    // current capacity changes neither the capacity nor the array pointer.
    UTL::GSimpleVector<double> v(8, 4);
    v.Add(1.5);
    v.Add(2.5);
    const double* before = v.Data();
    for (int32_t n : {0, -3, 5, 8}) {
        v.Reserve(n);
        EXPECT_EQ(v.GetCapacity(), 8) << n;
        EXPECT_EQ(v.Data(), before) << n;
    }
    // A larger reserve sets the capacity to exactly that size and keeps the items.
    v.Reserve(20);
    EXPECT_EQ(v.GetCapacity(), 20);
    EXPECT_EQ(v.GetCount(), 2);
    EXPECT_EQ(v[1], 2.5);
    // Increment 4: a full vector of 20 grows to 24.
    for (int i = 0; i < 19; ++i) v.Add(i);
    EXPECT_EQ(v.GetCapacity(), 24);
}

// A copy takes the source's capacity, not just its count, and gets its own array, so writing to
// the copy leaves the source alone.
TEST(SimpleVector, CopiesOwnTheirArray) {
    AW::CIntVector v;
    v.Reserve(32);
    v.Add(1);
    v.Add(2);
    v.Add(3);
    AW::CIntVector copy(v);
    EXPECT_EQ(copy.GetCapacity(), 32);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_NE(copy.Data(), v.Data());
    copy[0] = 99;
    EXPECT_EQ(v[0], 1);

    AW::CIntVector assigned;
    assigned.Add(7);
    // Assignment drops the earlier item 7 and takes both the items and the capacity of the source.
    assigned = v;
    EXPECT_EQ(assigned.GetCapacity(), 32);
    EXPECT_EQ(std::vector<int>(assigned.begin(), assigned.end()), (std::vector<int>{1, 2, 3}));
    assigned = assigned;  // self-assignment keeps the items
    EXPECT_EQ(assigned.GetCount(), 3);
    EXPECT_EQ(assigned[2], 3);

    AW::CIntVector empty;
    // Copying an empty vector allocates nothing.
    AW::CIntVector emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Data(), nullptr);
    EXPECT_EQ(emptyCopy.GetCapacity(), 0);
}

TEST(SimpleVector, EmptyingKeepsTheArray) {
    AW::CIntVector v;
    for (int i = 0; i < 10; ++i) v.Add(i);
    const int* array = v.Data();
    // Clear resets only the count, so the next 16 Adds reuse the same array without growing it.
    v.Clear();
    EXPECT_EQ(v.GetCount(), 0);
    EXPECT_EQ(v.GetCapacity(), 16);
    for (int i = 0; i < 16; ++i) v.Add(i);
    EXPECT_EQ(v.Data(), array);
    EXPECT_EQ(v.GetCapacity(), 16);
}

// Answered IDYES, an out-of-range read throws XAssert with the index and size in its text,
// INT32_MIN printed in full. The box shows that text once, under the caption "Internal error".
TEST(SimpleVector, GuardedAccessReportsIndexAndSize) {
    AW::CIntVector v;
    v.Add(4);
    v.Add(5);
    EXPECT_EQ(v.GetItem(1), 5);
    struct Case {
        int32_t index;
        const char16_t* text;
    } cases[] = {
        {2, u"SimpleVector out of range. Index = 2, Size = 2"},
        {-1, u"SimpleVector out of range. Index = -1, Size = 2"},
        {INT32_MIN, u"SimpleVector out of range. Index = -2147483648, Size = 2"},
    };
    for (const Case& c : cases) {
        {
            AssertBox box(plat::IDYES);
            try {
                v.GetItem(c.index);
                ADD_FAILURE() << "no assertion for " << c.index;
            } catch (const UTL::XAssert& e) {
                EXPECT_EQ(e.MessageText(), c.text);
            }
            ASSERT_EQ(box.texts.size(), 1u);
            EXPECT_NE(box.texts[0].find(c.text), std::u16string::npos);
            EXPECT_EQ(box.captions[0], u"Internal error");
        }
        {
            // Going on after the report reads nothing outside the items.
            AssertBox box(plat::IDNO);
            // Answered IDNO, GetItem returns a default value and SetItem writes nothing. Each call
            // shows its own box, hence two texts.
            EXPECT_EQ(v.GetItem(c.index), 0);
            v.SetItem(c.index, 77);
            EXPECT_EQ(box.texts.size(), 2u);
            EXPECT_EQ(v.GetCount(), 2);
            EXPECT_EQ(v[0], 4);
            EXPECT_EQ(v[1], 5);
        }
    }
}

TEST(SimpleVector, HoldsPointersWithoutOwningThem) {
    int a = 1, b = 2;
    UTL::GSimpleVector<int*> v;
    v.Add(&a);
    v.Add(&b);
    EXPECT_EQ(*v.GetItem(1), 2);
    AssertBox box(plat::IDNO);
    // For a pointer item type the default value answered after IDNO is nullptr.
    EXPECT_EQ(v.GetItem(5), nullptr);
}

}  // namespace
