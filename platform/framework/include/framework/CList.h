// The framework's doubly linked list template and its ready-made lists, iterated with
// POSITION cursors:
//
//   for (POSITION pos = list.GetHeadPosition(); pos; ) { T& item = list.GetNext(pos); ... }
#pragma once

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CollectionBase.h"
#include "framework/Exceptions.h"

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };
    static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
    static POSITION P(Node* n) { return reinterpret_cast<POSITION>(n); }

public:
    explicit CList(INT_PTR blockSize = 10) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    // Head and tail of an empty list throw CInvalidArgException.
    TYPE& GetHead() { return NonEmpty(m_head)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_head)->data; }
    TYPE& GetTail() { return NonEmpty(m_tail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_tail)->data; }
    TYPE RemoveHead()
    {
        Node* n = NonEmpty(m_head);
        TYPE value(std::move(n->data));
        Unlink(n);
        return value;
    }
    TYPE RemoveTail()
    {
        Node* n = NonEmpty(m_tail);
        TYPE value(std::move(n->data));
        Unlink(n);
        return value;
    }

    POSITION AddHead(ARG_TYPE element) { return P(LinkBefore(m_head, element)); }
    POSITION AddTail(ARG_TYPE element) { return P(LinkAfter(m_tail, element)); }
    void AddHead(const CList* other)
    {
        if (!other) return;
        // Walk backwards so the other list's order is kept in front.
        const INT_PTR count = other->m_count;  // the other list may be this one
        Node* n = other->m_tail;
        for (INT_PTR i = 0; i < count; ++i, n = n->prev) AddHead(n->data);
    }
    void AddTail(const CList* other)
    {
        if (!other) return;
        const INT_PTR count = other->m_count;  // the other list may be this one
        Node* n = other->m_head;
        for (INT_PTR i = 0; i < count; ++i, n = n->next) AddTail(n->data);
    }
    void RemoveAll()
    {
        for (Node* n = m_head; n;) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const { return P(m_head); }
    POSITION GetTailPosition() const { return P(m_tail); }
    TYPE& GetNext(POSITION& pos)
    {
        Node* n = Valid(pos);
        pos = P(n->next);
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        Node* n = Valid(pos);
        pos = P(n->next);
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* n = Valid(pos);
        pos = P(n->prev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& pos) const
    {
        Node* n = Valid(pos);
        pos = P(n->prev);
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return Valid(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return Valid(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE element) { Valid(pos)->data = element; }
    void RemoveAt(POSITION pos) { Unlink(Valid(pos)); }
    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, ARG_TYPE element)
    {
        return pos ? P(LinkBefore(Valid(pos), element)) : AddHead(element);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE element)
    {
        return pos ? P(LinkAfter(Valid(pos), element)) : AddTail(element);
    }

    // Searches from the head, or from the element after startAfter.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        Node* n = startAfter ? Valid(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (CompareElements(&n->data, &value))
                return P(n);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_count) return nullptr;
        Node* n = m_head;
        while (index-- > 0) n = n->next;
        return P(n);
    }

    void Serialize(CArchive& ar) override;

private:
    Node* NonEmpty(Node* n) const
    {
        if (!n) AfxThrowInvalidArgException();
        return n;
    }
    static Node* Valid(POSITION pos)
    {
        if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
        return N(pos);
    }
    Node* LinkBefore(Node* at, ARG_TYPE element)
    {
        Node* n = new Node{at, at ? at->prev : nullptr, TYPE(element)};
        if (n->prev) n->prev->next = n; else m_head = n;
        if (at) at->prev = n; else m_tail = n;
        ++m_count;
        return n;
    }
    Node* LinkAfter(Node* at, ARG_TYPE element)
    {
        Node* n = new Node{at ? at->next : nullptr, at, TYPE(element)};
        if (n->next) n->next->prev = n; else m_tail = n;
        if (at) at->next = n; else m_head = n;
        ++m_count;
        return n;
    }
    void Unlink(Node* n)
    {
        if (n->prev) n->prev->next = n->next; else m_head = n->next;
        if (n->next) n->next->prev = n->prev; else m_tail = n->prev;
        delete n;
        --m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

class CPtrList : public CList<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    using CList::CList;
};
class CObList : public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    using CList::CList;
};
class CStringList : public CList<CString, const CString&> {
    DECLARE_SERIAL(CStringList)
public:
    using CList::CList;
};

template <typename BASE_CLASS, typename TYPE>
class CTypedPtrList : public BASE_CLASS {
    using Base = BASE_CLASS;

public:
    using Base::Base;
    TYPE& GetHead() { return reinterpret_cast<TYPE&>(Base::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(Base::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(Base::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(Base::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(Base::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(Base::RemoveTail()); }
    POSITION AddHead(TYPE element) { return Base::AddHead(element); }
    POSITION AddTail(TYPE element) { return Base::AddTail(element); }
    void AddHead(CTypedPtrList* other) { Base::AddHead(other); }
    void AddTail(CTypedPtrList* other) { Base::AddTail(other); }
    TYPE& GetNext(POSITION& pos) { return reinterpret_cast<TYPE&>(Base::GetNext(pos)); }
    TYPE GetNext(POSITION& pos) const { return static_cast<TYPE>(Base::GetNext(pos)); }
    TYPE& GetPrev(POSITION& pos) { return reinterpret_cast<TYPE&>(Base::GetPrev(pos)); }
    TYPE GetPrev(POSITION& pos) const { return static_cast<TYPE>(Base::GetPrev(pos)); }
    TYPE& GetAt(POSITION pos) { return reinterpret_cast<TYPE&>(Base::GetAt(pos)); }
    TYPE GetAt(POSITION pos) const { return static_cast<TYPE>(Base::GetAt(pos)); }
    void SetAt(POSITION pos, TYPE element) { Base::SetAt(pos, element); }
    POSITION InsertBefore(POSITION pos, TYPE element) { return Base::InsertBefore(pos, element); }
    POSITION InsertAfter(POSITION pos, TYPE element) { return Base::InsertAfter(pos, element); }
};

#include "framework/SerializeElements.h"

template <typename TYPE, typename ARG_TYPE>
void CList<TYPE, ARG_TYPE>::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_count));
        for (Node* n = m_head; n; n = n->next) SerializeElements<TYPE>(ar, &n->data, 1);
        return;
    }
    for (DWORD_PTR count = ar.ReadCount(); count; --count) {
        TYPE element{};
        SerializeElements<TYPE>(ar, &element, 1);
        AddTail(element);
    }
}
