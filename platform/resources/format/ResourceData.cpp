#include "resources/ResourceData.h"

#include <cstring>

namespace res {

namespace {

class Writer {
public:
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Text(const std::u16string& s)
    {
        size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
        U16(static_cast<uint16_t>(n));
        for (size_t i = 0; i < n; ++i)
            U16(s[i]);
    }
    std::vector<uint8_t> Take() { return std::move(m_out); }

private:
    void Put(uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> m_out;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    bool U16(uint16_t& v)
    {
        if (m_end - m_p < 2)
            return false;
        v = static_cast<uint16_t>(m_p[0] | (m_p[1] << 8));
        m_p += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (m_end - m_p < 4)
            return false;
        v = static_cast<uint32_t>(m_p[0]) | (static_cast<uint32_t>(m_p[1]) << 8) |
            (static_cast<uint32_t>(m_p[2]) << 16) | (static_cast<uint32_t>(m_p[3]) << 24);
        m_p += 4;
        return true;
    }
    bool I16(int16_t& v)
    {
        uint16_t u;
        if (!U16(u))
            return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool I32(int32_t& v)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Text(std::u16string& s)
    {
        uint16_t n;
        if (!U16(n) || static_cast<size_t>(m_end - m_p) < size_t(n) * 2)
            return false;
        s.resize(n);
        for (uint16_t i = 0; i < n; ++i)
            s[i] = static_cast<char16_t>(m_p[2 * i] | (m_p[2 * i + 1] << 8));
        m_p += size_t(n) * 2;
        return true;
    }
    bool AtEnd() const { return m_p == m_end; }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

// Popups nest; a damaged payload could claim any depth, so recursion is bounded.
constexpr int kMaxMenuDepth = 32;

void WriteItems(Writer& w, const std::vector<ResMenuItem>& items)
{
    w.U16(static_cast<uint16_t>(items.size()));
    for (const ResMenuItem& item : items) {
        uint16_t flags = item.flags;
        if (!item.items.empty())
            flags |= ResMenuPopup;
        w.U16(flags);
        w.U32(item.id);
        w.Text(item.text);
        if (flags & ResMenuPopup)
            WriteItems(w, item.items);
    }
}

bool ReadItems(Reader& r, std::vector<ResMenuItem>& items, int depth)
{
    if (depth > kMaxMenuDepth)
        return false;
    uint16_t count;
    if (!r.U16(count))
        return false;
    items.clear();
    for (uint16_t i = 0; i < count; ++i) {
        ResMenuItem item;
        if (!r.U16(item.flags) || !r.U32(item.id) || !r.Text(item.text))
            return false;
        if ((item.flags & ResMenuPopup) && !ReadItems(r, item.items, depth + 1))
            return false;
        items.push_back(std::move(item));
    }
    return true;
}

} // namespace

const ResDialogControl* ResDialog::FindControl(int32_t id) const
{
    for (const ResDialogControl& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

std::vector<uint8_t> EncodeMenu(const ResMenu& menu)
{
    Writer w;
    WriteItems(w, menu.items);
    return w.Take();
}

bool DecodeMenu(const uint8_t* data, size_t size, ResMenu& menu)
{
    Reader r(data, size);
    ResMenu out;
    if (!ReadItems(r, out.items, 0) || !r.AtEnd())
        return false;
    menu = std::move(out);
    return true;
}

std::vector<uint8_t> EncodeDialog(const ResDialog& d)
{
    Writer w;
    w.U32(d.style);
    w.U32(d.exStyle);
    w.I16(d.x);
    w.I16(d.y);
    w.I16(d.cx);
    w.I16(d.cy);
    w.U16(d.fontPointSize);
    w.Text(d.caption);
    w.Text(d.fontFace);
    w.Text(d.className);
    w.U16(static_cast<uint16_t>(d.controls.size()));
    for (const ResDialogControl& c : d.controls) {
        w.U32(c.style);
        w.U32(c.exStyle);
        w.I16(c.x);
        w.I16(c.y);
        w.I16(c.cx);
        w.I16(c.cy);
        w.I32(c.id);
        w.Text(c.className);
        w.Text(c.text);
    }
    return w.Take();
}

bool DecodeDialog(const uint8_t* data, size_t size, ResDialog& dialog)
{
    Reader r(data, size);
    ResDialog d;
    uint16_t count;
    if (!r.U32(d.style) || !r.U32(d.exStyle) || !r.I16(d.x) || !r.I16(d.y) || !r.I16(d.cx) ||
        !r.I16(d.cy) || !r.U16(d.fontPointSize) || !r.Text(d.caption) || !r.Text(d.fontFace) ||
        !r.Text(d.className) || !r.U16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        ResDialogControl c;
        if (!r.U32(c.style) || !r.U32(c.exStyle) || !r.I16(c.x) || !r.I16(c.y) || !r.I16(c.cx) ||
            !r.I16(c.cy) || !r.I32(c.id) || !r.Text(c.className) || !r.Text(c.text))
            return false;
        d.controls.push_back(std::move(c));
    }
    if (!r.AtEnd())
        return false;
    dialog = std::move(d);
    return true;
}

} // namespace res
