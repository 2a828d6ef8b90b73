/*
 * Exercises rv::SlotVector, a list of unsigned integers that either owns its storage or views an
 * array belonging to someone else. The tests follow it between the two states: appending or
 * reserving turns a view into an owner, copying yields an owner, and moving hands over the pointer
 * as it is. Pointer comparisons through data() show whether elements were copied or shared, and
 * elements() turns the contents into a std::vector for comparison.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "skeletal/SlotVector.h"

namespace {

std::vector<unsigned int> elements(const rv::SlotVector& v) {
    return std::vector<unsigned int>(v.begin(), v.end());
}

TEST(SlotVector, StartsEmptyAndGrowsLikeAVector) {
    rv::SlotVector v;
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.begin(), v.end());
    EXPECT_FALSE(v.owns());
    std::vector<unsigned int> want;
    for (unsigned int k = 0; k < 100; ++k) {  // through several regrowths
        v.push_back(3 * k);
        want.push_back(3 * k);
        // Comparing everything after each append pins a loss during regrowth to the step that
        // caused it.
        ASSERT_EQ(elements(v), want);
    }
    EXPECT_EQ(v.front(), 0u);
    EXPECT_EQ(v.back(), 297u);
    EXPECT_EQ(v[10], 30u);
    EXPECT_EQ(v.data(), &v[0]);
    EXPECT_TRUE(v.owns());
    v.clear();
    EXPECT_TRUE(v.empty());
    v.push_back(7);
    // Storage stays usable after clear(), and the old 0, 3, 6 and so on do not reappear.
    EXPECT_EQ(elements(v), (std::vector<unsigned int>{7}));
}

TEST(SlotVector, AViewReadsItsSlotsWhereTheyLieAndNeverWritesThem) {
    const unsigned int shared[] = {2, 5, 9};
    rv::SlotVector view = rv::SlotVector::View(shared, 3);
    EXPECT_FALSE(view.owns());
    EXPECT_EQ(view.data(), shared);
    EXPECT_EQ(elements(view), (std::vector<unsigned int>{2, 5, 9}));

    rv::SlotVector appended = rv::SlotVector::View(shared, 2);
    appended.push_back(11);  // copies first
    EXPECT_TRUE(appended.owns());
    EXPECT_NE(appended.data(), shared);
    EXPECT_EQ(elements(appended), (std::vector<unsigned int>{2, 5, 11}));
    // The view covered only the first two slots, so writing 11 in place would have replaced this
    // 9.
    EXPECT_EQ(shared[2], 9u);

    rv::SlotVector reserved = rv::SlotVector::View(shared, 3);
    reserved.reserve(1);  // owning its elements, even when it asks for less room than it has
    EXPECT_TRUE(reserved.owns());
    EXPECT_EQ(elements(reserved), (std::vector<unsigned int>{2, 5, 9}));

    view.clear();
    EXPECT_TRUE(view.empty());
    // Clearing a view also lets go of the foreign array, instead of keeping a pointer with length
    // 0.
    EXPECT_EQ(view.data(), nullptr);
    EXPECT_EQ(elements(rv::SlotVector::View(shared, 0)), std::vector<unsigned int>{});
}

TEST(SlotVector, CopiesOwnTheirElementsAndMovesTakeThem) {
    const unsigned int shared[] = {1, 4};
    const rv::SlotVector view = rv::SlotVector::View(shared, 2);
    rv::SlotVector copy(view);
    EXPECT_TRUE(copy.owns());
    EXPECT_EQ(copy, view);

    rv::SlotVector owned{6, 8, 10};
    rv::SlotVector assigned;
    assigned = owned;
    EXPECT_EQ(assigned, owned);
    // Equal contents at different addresses show a deep copy, so each vector can free its own
    // storage.
    EXPECT_NE(assigned.data(), owned.data());
    const rv::SlotVector& itself = assigned;
    assigned = itself;  // assigning a vector to itself keeps it
    EXPECT_EQ(elements(assigned), (std::vector<unsigned int>{6, 8, 10}));

    const unsigned int* storage = owned.data();
    rv::SlotVector taken(std::move(owned));
    // The same address as before the move proves that the buffer changed hands without copying.
    EXPECT_EQ(taken.data(), storage);
    EXPECT_TRUE(owned.empty());  // NOLINT: a moved-from vector is left empty
    rv::SlotVector movedView;
    movedView = rv::SlotVector::View(shared, 2);
    EXPECT_EQ(movedView.data(), shared);
    movedView = std::move(taken);  // frees nothing it does not own
    // The target was a view of a stack array until now, so the assignment must replace that
    // pointer without deleting it.
    EXPECT_EQ(movedView.data(), storage);
}

TEST(SlotVector, ComparesAndPrintsByElements) {
    const unsigned int shared[] = {2, 3};
    EXPECT_EQ(rv::SlotVector::View(shared, 2), (rv::SlotVector{2, 3}));
    // A view of length 1 sees only the 2, so the comparison has to take length into account as
    // well as elements.
    EXPECT_NE(rv::SlotVector::View(shared, 1), (rv::SlotVector{2, 3}));
    EXPECT_NE((rv::SlotVector{2, 4}), (rv::SlotVector{2, 3}));
    EXPECT_EQ(rv::SlotVector(), rv::SlotVector::View(shared, 0));
    std::ostringstream out;
    out << rv::SlotVector{2, 3} << ' ' << rv::SlotVector();
    EXPECT_EQ(out.str(), "{2, 3} {}");
}

}  // namespace
