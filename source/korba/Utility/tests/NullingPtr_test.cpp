#include "Utility/nulling_ptr.h"

#include <gtest/gtest.h>

namespace {

struct Other {
    virtual ~Other() = default;
    int filler = 0;
};
// The target part is not the first base: reading must convert, not reinterpret.
struct Doc : Other, nulling_ptr_target {
    int value = 7;
};

std::vector<nulling_ptr_base*> Registered(const nulling_ptr_target& t)
{
    return t.GetRegisteredPointers() ? *t.GetRegisteredPointers() : std::vector<nulling_ptr_base*>{};
}

TEST(NullingPtr, TargetDeathNullsEveryPointerAndLaterDestructionIsHarmless)
{
    auto* doc = new Doc;
    auto* a = new nulling_ptr<Doc>(doc);
    nulling_ptr<Doc> b(doc);
    nulling_ptr<nulling_ptr_target> c(doc);
    EXPECT_EQ(a->get(), doc);
    EXPECT_EQ((*a)->value, 7);
    EXPECT_EQ(c.get(), static_cast<nulling_ptr_target*>(doc));
    EXPECT_EQ(Registered(*doc), (std::vector<nulling_ptr_base*>{a, &b, &c}));
    delete doc;
    EXPECT_EQ(a->get(), nullptr);
    EXPECT_FALSE(b);
    EXPECT_EQ(c.get(), nullptr);
    delete a;   // must not touch the dead target
    b = nullptr;
}

TEST(NullingPtr, ReassignmentMovesRegistration)
{
    Doc x, y;
    nulling_ptr<Doc> p(&x), q(&x);
    EXPECT_EQ(x.GetRegisteredPointers()->size(), 2u);
    p = &y;
    EXPECT_EQ(Registered(x), (std::vector<nulling_ptr_base*>{&q}));
    EXPECT_EQ(Registered(y), (std::vector<nulling_ptr_base*>{&p}));
    // Same target again: moves to the end of the registry.
    nulling_ptr<Doc> r(&y);
    p = &y;
    EXPECT_EQ(Registered(y), (std::vector<nulling_ptr_base*>{&r, &p}));
    nulling_ptr<Doc> copy(p);
    EXPECT_EQ(copy.get(), &y);
    copy = q;
    EXPECT_EQ(Registered(x), (std::vector<nulling_ptr_base*>{&q, &copy}));
}

TEST(NullingPtr, UnobservedTargetAndUnknownRemoval)
{
    Doc lonely;
    EXPECT_EQ(lonely.GetRegisteredPointers(), nullptr);
    Doc x;
    nulling_ptr<Doc> p(&x);
    nulling_ptr<Doc> stranger;
    x.RemovePointer(&stranger);
    EXPECT_EQ(Registered(x), (std::vector<nulling_ptr_base*>{&p}));
    // Of duplicates, the most recent registration goes first.
    x.AddPointer(&stranger);
    x.AddPointer(&p);
    x.RemovePointer(&p);
    EXPECT_EQ(Registered(x), (std::vector<nulling_ptr_base*>{&p, &stranger}));
    x.RemovePointer(&stranger);
}

} // namespace
