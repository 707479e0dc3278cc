#include "base/Profile.h"

#include <cstring>

AppProfile& AppProfile::Instance()
{
    static AppProfile profile;
    return profile;
}

AppProfile::AppProfile(std::u16string company, std::u16string application)
    : m_company(std::move(company)), m_application(std::move(application))
{
}

void AppProfile::SetRegistryKey(std::u16string_view company)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_company = company;
}

void AppProfile::SetApplicationName(std::u16string_view application)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_application = application;
}

std::u16string AppProfile::RegistryKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_company;
}

std::u16string AppProfile::ApplicationName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_application;
}

std::u16string AppProfile::ApplicationKeyPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return u"Software\\" + m_company + u"\\" + m_application;
}

HKEY AppProfile::GetAppRegistryKey() const
{
    HKEY key = nullptr;
    const std::u16string path = ApplicationKeyPath();
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY AppProfile::GetSectionKey(LPCWSTR section) const
{
    if (!section) return nullptr;
    HKEY app = GetAppRegistryKey();
    if (!app) return nullptr;
    HKEY key = nullptr;
    const LONG rc = RegCreateKeyExW(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                    nullptr, &key, nullptr);
    RegCloseKey(app);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// Reading never creates keys, so looking at a preference leaves no trace in the registry.
HKEY AppProfile::OpenSectionForReading(LPCWSTR section) const
{
    if (!section) return nullptr;
    const std::u16string path = ApplicationKeyPath() + u"\\" + section;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

UINT AppProfile::GetProfileIntW(LPCWSTR section, LPCWSTR entry, int defaultValue) const
{
    if (!entry) return static_cast<UINT>(defaultValue);
    HKEY key = OpenSectionForReading(section);
    if (!key) return static_cast<UINT>(defaultValue);
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG rc = RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return static_cast<UINT>(defaultValue);
    return value;
}

BOOL AppProfile::WriteProfileIntW(LPCWSTR section, LPCWSTR entry, int value)
{
    if (!entry) return FALSE;
    HKEY key = GetSectionKey(section);
    if (!key) return FALSE;
    const DWORD data = static_cast<DWORD>(value);
    const LONG rc = RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::u16string AppProfile::GetProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) const
{
    const std::u16string fallback = defaultValue ? defaultValue : u"";
    if (!entry) return fallback;
    HKEY key = OpenSectionForReading(section);
    if (!key) return fallback;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    std::u16string text;
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
        std::vector<BYTE> data(size);
        rc = RegQueryValueExW(key, entry, nullptr, &type, data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            text.resize(size / 2);
            std::memcpy(text.data(), data.data(), text.size() * 2);
            // Stored with its terminator; a string may also have been stored without one.
            const auto end = text.find(u'\0');
            if (end != std::u16string::npos) text.resize(end);
        }
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? text : fallback;
}

BOOL AppProfile::WriteProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR value)
{
    if (!section) return FALSE;
    if (!entry) {
        HKEY app = GetAppRegistryKey();
        if (!app) return FALSE;
        const LONG rc = RegDeleteTreeW(app, section);
        RegCloseKey(app);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    HKEY key = GetSectionKey(section);
    if (!key) return FALSE;
    LONG rc;
    if (!value) {
        rc = RegDeleteValueW(key, entry);
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    } else {
        const size_t units = std::char_traits<char16_t>::length(value) + 1;
        rc = RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(units * sizeof(char16_t)));
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool AppProfile::GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const
{
    data.clear();
    if (!entry) return false;
    HKEY key = OpenSectionForReading(section);
    if (!key) return false;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS && type == REG_BINARY) {
        data.resize(size);
        rc = RegQueryValueExW(key, entry, nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_BINARY) {
        data.clear();
        return false;
    }
    return true;
}

BOOL AppProfile::GetProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE* data, UINT* bytes) const
{
    if (!data || !bytes) return FALSE;
    *data = nullptr;
    *bytes = 0;
    std::vector<BYTE> value;
    if (!GetProfileBinary(section, entry, value)) return FALSE;
    *data = new BYTE[value.empty() ? 1 : value.size()];
    std::memcpy(*data, value.data(), value.size());
    *bytes = static_cast<UINT>(value.size());
    return TRUE;
}

BOOL AppProfile::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes)
{
    if (!entry || (!data && bytes)) return FALSE;
    HKEY key = GetSectionKey(section);
    if (!key) return FALSE;
    const LONG rc = RegSetValueExW(key, entry, 0, REG_BINARY, data, bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}
