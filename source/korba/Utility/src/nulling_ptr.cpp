#include "Utility/nulling_ptr.h"

nulling_ptr_target::~nulling_ptr_target()
{
    if (!m_registry)
        return;
    // Newest first; the pointers are only nulled, so their own destructors later find no
    // target to unregister from.
    for (auto it = m_registry->rbegin(); it != m_registry->rend(); ++it)
        (*it)->m_target = nullptr;
    delete m_registry;
    m_registry = nullptr;
}

void nulling_ptr_target::AddPointer(nulling_ptr_base* pointer)
{
    if (!m_registry)
        m_registry = new std::vector<nulling_ptr_base*>;
    m_registry->push_back(pointer);
}

void nulling_ptr_target::RemovePointer(nulling_ptr_base* pointer)
{
    if (!m_registry)
        return;
    for (auto i = m_registry->size(); i-- > 0;) {
        if ((*m_registry)[i] == pointer) {
            m_registry->erase(m_registry->begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}
