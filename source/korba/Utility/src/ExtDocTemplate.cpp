#include "Utility/ExtDocTemplate.h"

BaseExtDocTemplate::BaseExtDocTemplate() : m_names(53) {}

BaseExtDocTemplate::~BaseExtDocTemplate()
{
    BaseExtDocTemplate::ReleaseTemplate();
    // The members follow in reverse order of declaration.
}

void BaseExtDocTemplate::ReleaseTemplate()
{
    if (m_menuDocument) {
        m_menuDocument->DeleteContents();
        m_menuDocument->OnCloseDocument();
        m_menuDocument = nullptr;
    }
    while (!m_menus.empty()) {
        ExtTemplateMenu* menu = m_menus.front();
        m_menus.pop_front();
        menu->DestroyMenu();
        delete menu;
    }
    m_names.clear();
}
