// Intrusive weak pointers for objects that others hold across calls (documents, frames,
// views...). The pointee derives from nulling_ptr_target; its destructor nulls every
// nulling_ptr still registered with it, so holders only need a null check before use.
// UI thread only: nothing here locks.
#pragma once

#include <type_traits>
#include <vector>

class nulling_ptr_target;

class nulling_ptr_base {
public:
    virtual ~nulling_ptr_base() = default;

protected:
    friend class nulling_ptr_target;
    nulling_ptr_base() = default;
    explicit nulling_ptr_base(nulling_ptr_target* target) : m_target(target) {}

    // The only field the target writes: nulled when the target dies.
    nulling_ptr_target* m_target = nullptr;
};

class nulling_ptr_target {
public:
    nulling_ptr_target() = default;
    // A copy is a new object: nobody points at it yet.
    nulling_ptr_target(const nulling_ptr_target&) {}
    nulling_ptr_target& operator=(const nulling_ptr_target&) { return *this; }
    virtual ~nulling_ptr_target();

    void AddPointer(nulling_ptr_base* pointer);
    // Removes the most recently registered occurrence; unknown pointers are ignored.
    void RemovePointer(nulling_ptr_base* pointer);

    // For diagnostics and tests: the registered pointers in registration order.
    const std::vector<nulling_ptr_base*>* GetRegisteredPointers() const { return m_registry; }

private:
    // Created on first registration, so an unobserved object costs one null pointer.
    std::vector<nulling_ptr_base*>* m_registry = nullptr;
};

template <typename T>
class nulling_ptr : public nulling_ptr_base {
public:
    nulling_ptr() = default;
    nulling_ptr(T* p) : nulling_ptr_base(ToTarget(p)) { Register(); }
    nulling_ptr(const nulling_ptr& other) : nulling_ptr_base(ToTarget(other.get())) { Register(); }
    template <typename U>
    nulling_ptr(const nulling_ptr<U>& other) : nulling_ptr_base(ToTarget(other.get())) { Register(); }
    ~nulling_ptr() override { Unregister(); }

    nulling_ptr& operator=(T* p)
    {
        Unregister();
        m_target = ToTarget(p);
        Register();
        return *this;
    }
    nulling_ptr& operator=(const nulling_ptr& other) { return *this = other.get(); }
    template <typename U>
    nulling_ptr& operator=(const nulling_ptr<U>& other) { return *this = other.get(); }

    T* get() const { return m_target ? FromTarget(m_target) : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return m_target != nullptr; }

private:
    // T may reach nulling_ptr_target through a non-first base, so convert explicitly both
    // ways rather than reinterpreting the address.
    static nulling_ptr_target* ToTarget(T* p) { return p ? static_cast<nulling_ptr_target*>(p) : nullptr; }
    static T* FromTarget(nulling_ptr_target* t)
    {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, nulling_ptr_target>)
            return t;
        else
            return dynamic_cast<T*>(t);
    }
    void Register()
    {
        if (m_target)
            m_target->AddPointer(this);
    }
    void Unregister()
    {
        if (m_target)
            m_target->RemovePointer(this);
        m_target = nullptr;
    }
};
