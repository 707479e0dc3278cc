#include "framework/CObject.h"

#include "base/WideCrt.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct ClassList {
    std::mutex mutex;
    std::vector<CRuntimeClass*> classes;
};

// Created on first use so that registrations from static initialisers of any file work.
ClassList& Classes()
{
    static ClassList* list = new ClassList;
    return *list;
}

} // namespace

CRuntimeClass* CObject::GetThisClass()
{
    static CRuntimeClass rc = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
    return &rc;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return CObject::GetThisClass(); }

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    if (!base) return FALSE;
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

void CRuntimeClass::Register(CRuntimeClass* runtimeClass)
{
    ClassList& list = Classes();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.classes.push_back(runtimeClass);
}

CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className) return nullptr;
    if (std::strcmp(className, "CObject") == 0) return CObject::GetThisClass();
    ClassList& list = Classes();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (CRuntimeClass* c : list.classes)
        if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(const char16_t* className)
{
    if (!className) return nullptr;
    // Class names are ASCII identifiers; anything else cannot match.
    std::string narrow;
    for (const char16_t* p = className; *p; ++p) {
        if (*p >= 0x80) return nullptr;
        narrow += static_cast<char>(*p);
    }
    return FromName(narrow.c_str());
}

CObject* CRuntimeClass::CreateObject(const char* className)
{
    CRuntimeClass* c = FromName(className);
    return c ? c->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(const char16_t* className)
{
    CRuntimeClass* c = FromName(className);
    return c ? c->CreateObject() : nullptr;
}

CObject* AfxDynamicDownCast(CRuntimeClass* runtimeClass, CObject* object)
{
    return object && object->IsKindOf(runtimeClass) ? object : nullptr;
}
