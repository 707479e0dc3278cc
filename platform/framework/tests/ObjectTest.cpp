#include "framework/CArchive.h"
#include "framework/CObject.h"
#include "framework/Exceptions.h"
#include "framework/Geometry.h"

#include <gtest/gtest.h>

namespace {

class Shape : public CObject {
    DECLARE_DYNAMIC(Shape)
};
IMPLEMENT_DYNAMIC(Shape, CObject)

class Circle : public Shape {
    DECLARE_DYNCREATE(Circle)
};
IMPLEMENT_DYNCREATE(Circle, Shape)

class Plain : public CObject {};

} // namespace

TEST(CObject, RuntimeClassesKnowTheirAncestry)
{
    Circle circle;
    Shape shape;
    Plain plain;
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(Shape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(Circle)));
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CFileException)));
    EXPECT_FALSE(circle.IsKindOf(nullptr));
    // A class without its own declaration answers as its nearest declared base.
    EXPECT_EQ(plain.GetRuntimeClass(), RUNTIME_CLASS(CObject));
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "Circle");
    EXPECT_FALSE(circle.IsSerializable());

    EXPECT_EQ(DYNAMIC_DOWNCAST(Circle, static_cast<CObject*>(&circle)), &circle);
    EXPECT_EQ(DYNAMIC_DOWNCAST(Circle, static_cast<CObject*>(&shape)), nullptr);
}

TEST(CObject, DynamicCreationByClassAndName)
{
    CObject* made = RUNTIME_CLASS(Circle)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(Circle)));
    delete made;

    EXPECT_EQ(RUNTIME_CLASS(Shape)->CreateObject(), nullptr);  // not creatable
    EXPECT_EQ(CRuntimeClass::FromName("Circle"), RUNTIME_CLASS(Circle));
    EXPECT_EQ(CRuntimeClass::FromName(u"Circle"), RUNTIME_CLASS(Circle));
    EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(u"Circl\u00E9"), nullptr);
    CObject* byName = CRuntimeClass::CreateObject("Circle");
    ASSERT_NE(byName, nullptr);
    delete byName;
}

TEST(Exceptions, ThrownAsPointersWithCauses)
{
    try {
        AfxThrowFileException(CFileException::fileNotFound, 2, u"C:\\x.htm");
        FAIL();
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        auto* fe = static_cast<CFileException*>(e);
        EXPECT_EQ(fe->m_cause, 2);
        EXPECT_EQ(fe->m_lOsError, 2);
        EXPECT_EQ(fe->m_strFileName, u"C:\\x.htm");
        EXPECT_EQ(e->GetErrorMessage(), u"C:\\x.htm was not found.");
        e->Delete();
    }

    // A stack exception is not freed by Delete.
    CMemoryException onStack(FALSE);
    onStack.Delete();
    EXPECT_EQ(onStack.GetErrorMessage(), u"Out of memory.");
}

TEST(Exceptions, Win32ErrorsMapToFileCauses)
{
    const struct {
        LONG os;
        int cause;
    } cases[] = {
        {0, CFileException::none},
        {2, CFileException::fileNotFound},
        {3, CFileException::badPath},
        {4, CFileException::tooManyOpenFiles},
        {5, CFileException::accessDenied},
        {6, CFileException::invalidFile},
        {16, CFileException::removeCurrentDir},
        {18, CFileException::directoryFull},
        {131, CFileException::badSeek},
        {21, CFileException::hardIO},
        {32, CFileException::sharingViolation},
        {33, CFileException::lockViolation},
        {112, CFileException::diskFull},
        {38, CFileException::endOfFile},
        {183, CFileException::accessDenied},
        {123, CFileException::badPath},
        {9999, CFileException::genericException},
    };
    for (const auto& c : cases) EXPECT_EQ(CFileException::OsErrorToException(c.os), c.cause) << c.os;
    EXPECT_EQ(CFileException::ErrnoToException(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::ErrnoToException(EACCES), CFileException::accessDenied);
}

TEST(Exceptions, OleProcessGivesResultCodes)
{
    COleException ole(E_ACCESSDENIED);
    CMemoryException memory(FALSE);
    CNotSupportedException unsupported(FALSE);
    CInvalidArgException invalid(FALSE);
    CFileException file;
    EXPECT_EQ(COleException::Process(&ole), E_ACCESSDENIED);
    EXPECT_EQ(COleException::Process(&memory), E_OUTOFMEMORY);
    EXPECT_EQ(COleException::Process(&unsupported), E_NOTIMPL);
    EXPECT_EQ(COleException::Process(&invalid), E_INVALIDARG);
    EXPECT_EQ(COleException::Process(&file), E_UNEXPECTED);
}

TEST(Geometry, RectanglesFollowTheFrameworkRules)
{
    CRect r(10, 20, 30, 40);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 25)));  // right edge is outside
    EXPECT_FALSE(r.PtInRect(CPoint(15, 40)));  // so is the bottom edge
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 30));

    CRect flipped(30, 40, 10, 20);
    EXPECT_TRUE(flipped.IsRectEmpty());
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, r);

    CRect i;
    EXPECT_TRUE(i.IntersectRect(&r, CRect(25, 35, 50, 50)));
    EXPECT_EQ(i, CRect(25, 35, 30, 40));
    EXPECT_FALSE(i.IntersectRect(&r, CRect(30, 20, 40, 40)));  // touching edges only
    EXPECT_TRUE(i.IsRectNull());

    CRect u;
    EXPECT_TRUE(u.UnionRect(&r, CRect(0, 0, 5, 5)));
    EXPECT_EQ(u, CRect(0, 0, 30, 40));
    EXPECT_TRUE(u.UnionRect(&r, CRect(100, 100, 100, 200)));  // empty operand ignored
    EXPECT_EQ(u, r);

    CRect s;
    EXPECT_TRUE(s.SubtractRect(&r, CRect(0, 0, 15, 100)));
    EXPECT_EQ(s, CRect(15, 20, 30, 40));
    EXPECT_TRUE(s.SubtractRect(&r, CRect(12, 22, 14, 24)));  // a hole leaves it whole
    EXPECT_EQ(s, r);

    CRect m(r);
    m.InflateRect(2, 3);
    EXPECT_EQ(m, CRect(8, 17, 32, 43));
    m.DeflateRect(2, 3);
    m.OffsetRect(-10, 5);
    EXPECT_EQ(m, CRect(0, 25, 20, 45));
    m.MoveToXY(1, 1);
    EXPECT_EQ(m, CRect(1, 1, 21, 21));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    EXPECT_EQ(CPoint(0x0001FFFFu), CPoint(-1, 1));
}
