#include "Utility/UtilityServices.h"

#include "Utility/FileUtils.h"

#include "QZLog/QZLog.h"
#include "base/PlatformConfig.h"
#include "base/Profile.h"
#include "base/WideCrt.h"

#include <atomic>
#include <mutex>

namespace {

UtilityServices g_defaultServices;
std::atomic<UtilityServices*> g_services{nullptr};
ServerMarkupMatcher* g_matcher = nullptr;

EntityEncoderFactory& EncoderFactory()
{
    static EntityEncoderFactory factory;
    return factory;
}

} // namespace

UtilityServices& GetUtilityServices()
{
    UtilityServices* services = g_services.load(std::memory_order_acquire);
    return services ? *services : g_defaultServices;
}

void SetUtilityServices(UtilityServices* services)
{
    g_services.store(services, std::memory_order_release);
}

CString UtilityServices::GetProgramFolder()
{
    return CString(PlatformConfig::Instance().ProgramFolder());
}

bool UtilityServices::GetUserConfigFolder(CString& folder)
{
    // <roaming>\Korvane\Webzell QJ 2017\<application folder>\<configuration folder>\, the
    // last two named by the resources (437 and 3070); every missing level is created.
    std::lock_guard<std::mutex> lock(m_userConfigMutex);
    CString& cached = m_userConfigFolder;
    if (cached.IsEmpty()) {
        CString application, configuration;
        if (!application.LoadString(437) || application.IsEmpty() ||
            !configuration.LoadString(3070) || configuration.IsEmpty())
            return false;
        CString path(PlatformConfig::Instance().RoamingAppDataFolder());
        if (path.IsEmpty())
            return false;
        if (path[path.GetLength() - 1] != u'\\')
            path += u'\\';
        for (const CString& level : {CString(u"Korvane"), CString(u"Webzell QJ 2017"), application,
                                     configuration}) {
            path += level;
            path += u'\\';
            CreateDirectoryLongPath(path);
        }
        cached = path;
    }
    folder = cached;
    return true;
}

CString UtilityServices::GetUILanguageCode()
{
    CString code;
    if (code.LoadString(437) && !code.IsEmpty())
        return code;
    return CString(wcrt::Utf8ToUtf16(PlatformConfig::Instance().UiLanguage()));
}

CString UtilityServices::GetInterfaceLanguage()
{
    CString code;
    if (code.LoadString(2101) && !code.IsEmpty())
        return code;
    return CString(u"enu");
}

bool UtilityServices::IsActiveDocumentXsl() { return false; }

int UtilityServices::AppMessageBox(const char16_t* text, UINT)
{
    // No window layer to show it in: keep the text in the log so it is not lost.
    QZLOG_WRN("UtilityServices::AppMessageBox", "%s",
              wcrt::Utf16ToUtf8(text ? text : u"").c_str());
    return 1;
}

bool UtilityServices::GetSiteRootFolderForFile(const char16_t*, CString&) { return false; }
bool UtilityServices::FindSiteForPath(const char16_t*, SiteFacts&) { return false; }
int UtilityServices::GetSiteLinksRelativeTo(const char16_t*) { return 1; }
CString UtilityServices::GetSiteHTTPAddressForFile(const char16_t*) { return CString(); }
CString UtilityServices::GetSiteServerPathForFile(const char16_t*) { return CString(); }

bool UtilityServices::GetBoolPreference(const char16_t* section, const char16_t* name,
                                        bool defaultValue)
{
    const std::u16string value = AppProfile::Instance().GetProfileStringW(
        section, name, defaultValue ? u"TRUE" : u"FALSE");
    return wcrt::wcsicmp16(value.c_str(), u"TRUE") == 0;
}

void UtilityServices::WriteBoolPreference(const char16_t* section, const char16_t* name,
                                          bool value)
{
    AppProfile::Instance().WriteProfileStringW(section, name, value ? u"TRUE" : u"FALSE");
}

int UtilityServices::GetURLEncodingPreference()
{
    return static_cast<int>(AppProfile::Instance().GetProfileIntW(
        u"HTML Preferences", u"Encode Special Characters in URLs", 0));
}

bool UtilityServices::IsSilkTestMode()
{
    static const bool silkTest =
        AppProfile::Instance().GetProfileIntW(u"General Preferences", u"SilkTest", 0) == 1;
    return silkTest;
}

CString UtilityServices::FormatShortDate(const std::tm& local)
{
    CString out;
    out.Format(u"%d/%d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return out;
}

CString UtilityServices::FormatShortTime(const std::tm& local)
{
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    CString out;
    out.Format(u"%d:%02d %s", hour12, local.tm_min, local.tm_hour < 12 ? u"AM" : u"PM");
    return out;
}

void SetServerMarkupMatcher(ServerMarkupMatcher* matcher) { g_matcher = matcher; }

int MatchServerMarkupAt(const char16_t* text, CString& out, int start, int limit,
                        const ServerMarkupDefinitions* definitions)
{
    if (!g_matcher || !text)
        return -1;
    return g_matcher->MatchAt(text, out, start, limit, definitions);
}

void SetEntityEncoderFactory(EntityEncoderFactory factory)
{
    EncoderFactory() = std::move(factory);
}

std::unique_ptr<EntityEncoder> CreateEntityEncoder(int codePage)
{
    const EntityEncoderFactory& factory = EncoderFactory();
    return factory ? factory(codePage) : nullptr;
}
