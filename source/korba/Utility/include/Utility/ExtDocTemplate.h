// The document template of an extension folder of the configuration: what it acquired while
// in use (the menu-definition document, the menus built from it, the name map) is released
// in a fixed order when it goes.
#pragma once

#include "framework/CString.h"

#include <list>
#include <memory>
#include <string>
#include <unordered_map>

// The menu-definition document a template may keep open.
class ExtMenuDocument {
public:
    virtual ~ExtMenuDocument() = default;
    virtual void DeleteContents() = 0;
    virtual void OnCloseDocument() = 0;
};

// One menu built by the template: the platform menu and the object around it.
class ExtTemplateMenu {
public:
    virtual ~ExtTemplateMenu() = default;
    // Destroys the platform menu.
    virtual void DestroyMenu() = 0;
};

struct CStringHash {
    size_t operator()(const CString& s) const
    {
        return std::hash<std::u16string_view>()(std::u16string_view(static_cast<const char16_t*>(s), s.GetLength()));
    }
};

class BaseExtDocTemplate {
public:
    BaseExtDocTemplate();
    virtual ~BaseExtDocTemplate();
    BaseExtDocTemplate(const BaseExtDocTemplate&) = delete;
    BaseExtDocTemplate& operator=(const BaseExtDocTemplate&) = delete;

    // Releases what the template acquired: the menu-definition document (emptied, closed and
    // forgotten), the menus (each platform menu destroyed, then its object deleted) and the
    // name map. Derived templates extend it.
    virtual void ReleaseTemplate();

    // The open menu-definition document (not owned: closing it frees it).
    void SetMenuDocument(ExtMenuDocument* document) { m_menuDocument = document; }
    ExtMenuDocument* GetMenuDocument() const { return m_menuDocument; }
    void AddMenu(ExtTemplateMenu* menu) { m_menus.push_back(menu); }
    size_t MenuCount() const { return m_menus.size(); }
    std::unordered_map<CString, CString, CStringHash>& Names() { return m_names; }

    CString m_folder;
    CString m_name;
    CString m_work;
    std::list<CString> m_strings;
    std::list<std::unique_ptr<CString>> m_owned;

private:
    ExtMenuDocument* m_menuDocument = nullptr;
    std::list<ExtTemplateMenu*> m_menus;   // owned
    std::unordered_map<CString, CString, CStringHash> m_names;
};
