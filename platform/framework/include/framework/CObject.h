// The framework's object root: run-time class information, dynamic creation by class name
// and the hook for archive serialisation.
//
//   class CShape : public CObject { DECLARE_SERIAL(CShape) ... };
//   IMPLEMENT_SERIAL(CShape, CObject, 1)          // in one source file, after
//                                                 // including framework/CArchive.h
//   p->IsKindOf(RUNTIME_CLASS(CShape))
//
// Class names are recorded as written in the macro; archives store them, so a serialisable
// class keeps its name.
#pragma once

#include "base/WinTypes.h"

class CObject;
class CArchive;

// Set in a schema number: objects of older schemas may be read; the reader asks the archive
// (CArchive::GetObjectSchema) which one it got.
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                    // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();   // null: not dynamically creatable
    CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;     // null when the class cannot be created
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;

    // Classes made by IMPLEMENT_DYNAMIC/DYNCREATE/SERIAL register themselves by name.
    static CRuntimeClass* FromName(const char* className);
    static CRuntimeClass* FromName(const char16_t* className);
    static CObject* CreateObject(const char* className);
    static CObject* CreateObject(const char16_t* className);

    // The archive's class record: schema (16 bits), name length (16 bits), name bytes.
    void Store(CArchive& ar) const;
    // Reads a class record; null (schema still set) when no registered class has that name.
    static CRuntimeClass* Load(CArchive& ar, UINT* schemaNumber);

    // Used by the IMPLEMENT_* macros.
    static void Register(CRuntimeClass* runtimeClass);
};

class CObject {
public:
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
    BOOL IsSerializable() const;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                                  \
public:                                                              \
    static CRuntimeClass* GetThisClass();                            \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                \
    DECLARE_DYNAMIC(class_name)                                      \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                   \
    DECLARE_DYNCREATE(class_name)                                    \
    friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define WEBZELL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)       \
    CRuntimeClass* class_name::GetThisClass()                                       \
    {                                                                               \
        static CRuntimeClass rc = {#class_name, static_cast<int>(sizeof(class_name)), \
                                   static_cast<UINT>(schema), create,               \
                                   base_name::GetThisClass()};                      \
        return &rc;                                                                 \
    }                                                                               \
    CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); } \
    static const bool webzell_registered_##class_name =                             \
        (CRuntimeClass::Register(class_name::GetThisClass()), true);

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    WEBZELL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                               \
    CObject* class_name::CreateObject() { return new class_name; }              \
    WEBZELL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)                          \
    CObject* class_name::CreateObject() { return new class_name; }              \
    WEBZELL_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject) \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& object)    \
    {                                                                           \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name))); \
        return ar;                                                              \
    }

// Checked down-casts: null when the object is not of (a class derived from) the class.
CObject* AfxDynamicDownCast(CRuntimeClass* runtimeClass, CObject* object);
#define DYNAMIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object))))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
