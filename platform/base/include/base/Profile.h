// The application profile: the program's preferences as sections and entries under
// HKEY_CURRENT_USER\Software\<company>\<application>\<section>, read and written the way the
// application framework does it when a registry key is set.
//
// Integers are REG_DWORD, strings REG_SZ, binary entries REG_BINARY; a value of another type
// reads as absent (the default comes back). The application object of the window layer
// forwards its profile calls here.
#pragma once

#include "base/Registry.h"
#include "base/WinTypes.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class AppProfile {
public:
    static constexpr const char16_t* kDefaultCompany = u"Korvane";
    static constexpr const char16_t* kDefaultApplication = u"Webzell QJ 2017";

    // The process-wide profile, with the default company and application names.
    static AppProfile& Instance();

    explicit AppProfile(std::u16string company = kDefaultCompany,
                        std::u16string application = kDefaultApplication);

    // The company part of the key (the framework's SetRegistryKey) and the application part.
    void SetRegistryKey(std::u16string_view company);
    void SetApplicationName(std::u16string_view application);
    std::u16string RegistryKey() const;
    std::u16string ApplicationName() const;
    // "Software\<company>\<application>", relative to HKEY_CURRENT_USER.
    std::u16string ApplicationKeyPath() const;

    UINT GetProfileIntW(LPCWSTR section, LPCWSTR entry, int defaultValue) const;
    BOOL WriteProfileIntW(LPCWSTR section, LPCWSTR entry, int value);

    // A null default gives an empty string.
    std::u16string GetProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr) const;
    // A null entry deletes the whole section, subkeys included; a null value deletes the entry.
    BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR value);

    // The framework's form: *data receives a new[] array the caller deletes with delete[].
    BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, LPBYTE* data, UINT* bytes) const;
    bool GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const;
    BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes);

    // Open (creating them when missing) the application key and a section key; the caller
    // closes them with RegCloseKey. Null on failure.
    HKEY GetAppRegistryKey() const;
    HKEY GetSectionKey(LPCWSTR section) const;

private:
    // Opens the section for reading without creating anything; null when it does not exist.
    HKEY OpenSectionForReading(LPCWSTR section) const;

    mutable std::mutex m_mutex;
    std::u16string m_company;
    std::u16string m_application;
};
