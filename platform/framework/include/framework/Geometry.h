// CPoint, CSize and CRect over the Win32 POINT/SIZE/RECT, with the framework's rules:
// a rectangle holds the points with left <= x < right and top <= y < bottom; it is empty when
// its width or height is not positive; set operations give an all-zero rectangle when empty.
#pragma once

#include "base/WinTypes.h"

#include <algorithm>

class CSize;
class CRect;

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x_, int y_) : POINT{x_, y_} {}
    constexpr CPoint(POINT p) : POINT(p) {}
    constexpr CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // As the Win32 MAKEPOINTS: low word x, high word y, both signed.
    explicit constexpr CPoint(DWORD packed)
        : POINT{static_cast<int16_t>(LOWORD(packed)), static_cast<int16_t>(HIWORD(packed))} {}

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    void SetPoint(int x_, int y_) { x = x_; y = y_; }

    friend constexpr bool operator==(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
    CPoint& operator+=(SIZE s) { x += s.cx; y += s.cy; return *this; }
    CPoint& operator-=(SIZE s) { x -= s.cx; y -= s.cy; return *this; }
    CPoint& operator+=(POINT p) { x += p.x; y += p.y; return *this; }
    CPoint& operator-=(POINT p) { x -= p.x; y -= p.y; return *this; }
    constexpr CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    constexpr CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    constexpr CPoint operator-() const { return CPoint(-x, -y); }
    constexpr CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    inline CSize operator-(POINT p) const;
    inline CRect operator+(const RECT& r) const;
    inline CRect operator-(const RECT& r) const;
};

class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    constexpr CSize(SIZE s) : SIZE(s) {}
    constexpr CSize(POINT p) : SIZE{p.x, p.y} {}
    explicit constexpr CSize(DWORD packed)
        : SIZE{static_cast<int16_t>(LOWORD(packed)), static_cast<int16_t>(HIWORD(packed))} {}

    void SetSize(int cx_, int cy_) { cx = cx_; cy = cy_; }
    friend constexpr bool operator==(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }
    CSize& operator+=(SIZE s) { cx += s.cx; cy += s.cy; return *this; }
    CSize& operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; return *this; }
    constexpr CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    constexpr CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    constexpr CSize operator-() const { return CSize(-cx, -cy); }
    constexpr CPoint operator+(POINT p) const { return CPoint(cx + p.x, cy + p.y); }
    constexpr CPoint operator-(POINT p) const { return CPoint(cx - p.x, cy - p.y); }
};

inline CSize CPoint::operator-(POINT p) const { return CSize(x - p.x, y - p.y); }

class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    constexpr CRect(POINT topLeft, SIZE size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    constexpr CRect(POINT topLeft, POINT bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return CSize(Width(), Height()); }
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    constexpr CPoint TopLeft() const { return CPoint(left, top); }
    constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
    constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }

    // Empty: no area (width or height not positive). Null: all four values zero.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(POINT p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool EqualRect(const RECT* r) const { return r && *this == *r; }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(const RECT* r) { if (r) *static_cast<RECT*>(this) = *r; }

    void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    void InflateRect(const RECT* r) { if (r) { left -= r->left; top -= r->top; right += r->right; bottom += r->bottom; } }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(const RECT* r) { if (r) { left += r->left; top += r->top; right -= r->right; bottom -= r->bottom; } }
    void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    void MoveToX(int x) { right = Width() + x; left = x; }
    void MoveToY(int y) { bottom = Height() + y; top = y; }
    void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
    void NormalizeRect()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }

    // Each returns whether the result has an area; an empty result is all zeros.
    bool IntersectRect(const RECT* a, const RECT* b)
    {
        if (!a || !b) return false;
        CRect r(std::max(a->left, b->left), std::max(a->top, b->top),
                std::min(a->right, b->right), std::min(a->bottom, b->bottom));
        if (CRect(*a).IsRectEmpty() || CRect(*b).IsRectEmpty() || r.IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        *this = r;
        return true;
    }
    // An empty operand is left out of the union.
    bool UnionRect(const RECT* a, const RECT* b)
    {
        if (!a || !b) return false;
        const bool emptyA = CRect(*a).IsRectEmpty(), emptyB = CRect(*b).IsRectEmpty();
        if (emptyA && emptyB) {
            SetRectEmpty();
            return false;
        }
        if (emptyA) { *this = CRect(*b); return true; }
        if (emptyB) { *this = CRect(*a); return true; }
        SetRect(std::min(a->left, b->left), std::min(a->top, b->top),
                std::max(a->right, b->right), std::max(a->bottom, b->bottom));
        return true;
    }
    // a minus b: only when b covers a whole side of a does a shrink; a when b does not
    // touch it; otherwise a unchanged.
    bool SubtractRect(const RECT* a, const RECT* b)
    {
        if (!a || !b) return false;
        CRect r(*a);
        CRect cut;
        if (CRect(*a).IsRectEmpty()) { SetRectEmpty(); return false; }
        if (cut.IntersectRect(a, b)) {
            if (cut.top <= r.top && cut.bottom >= r.bottom) {
                if (cut.left <= r.left) r.left = cut.right;
                else if (cut.right >= r.right) r.right = cut.left;
            } else if (cut.left <= r.left && cut.right >= r.right) {
                if (cut.top <= r.top) r.top = cut.bottom;
                else if (cut.bottom >= r.bottom) r.bottom = cut.top;
            }
        }
        if (r.IsRectEmpty()) { SetRectEmpty(); return false; }
        *this = r;
        return true;
    }

    friend constexpr bool operator==(const RECT& a, const RECT& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    CRect& operator=(const RECT& r) { *static_cast<RECT*>(this) = r; return *this; }
    CRect& operator+=(POINT p) { OffsetRect(p); return *this; }
    CRect& operator+=(SIZE s) { OffsetRect(s); return *this; }
    CRect& operator-=(POINT p) { OffsetRect(-p.x, -p.y); return *this; }
    CRect& operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); return *this; }
    CRect& operator&=(const RECT& r) { CRect a(*this); IntersectRect(&a, &r); return *this; }
    CRect& operator|=(const RECT& r) { CRect a(*this); UnionRect(&a, &r); return *this; }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator+(SIZE s) const { CRect r(*this); r.OffsetRect(s); return r; }
    CRect operator-(SIZE s) const { CRect r(*this); r.OffsetRect(-s.cx, -s.cy); return r; }
    CRect operator&(const RECT& b) const { CRect r; r.IntersectRect(this, &b); return r; }
    CRect operator|(const RECT& b) const { CRect r; r.UnionRect(this, &b); return r; }
};

inline CRect CPoint::operator+(const RECT& r) const { CRect c(r); c.OffsetRect(x, y); return c; }
inline CRect CPoint::operator-(const RECT& r) const { CRect c(r); c.OffsetRect(-x, -y); return c; }
