#include "resources/ResourceLoader.h"

#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

extern const unsigned char kProgramResourceData[];
extern const std::size_t kProgramResourceDataSize;

#include <cerrno>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace res {

namespace {

std::mutex g_currentMutex;
std::shared_ptr<const ResourceBundle> g_current;
std::map<HINSTANCE, std::weak_ptr<const ResourceBundle>> g_handles; // under g_currentMutex

bool IsRegularFile(std::u16string_view winPath)
{
    std::string host;
    if (!win::WinPathToHost(winPath, host))
        return false;
    struct stat sb {};
    return ::stat(host.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

std::shared_ptr<const ResourceBundle> Resolve(const ResourceBundle* bundle, std::shared_ptr<const ResourceBundle>& hold)
{
    if (bundle)
        return std::shared_ptr<const ResourceBundle>(std::shared_ptr<const ResourceBundle>(), bundle);
    hold = CurrentResources();
    return hold;
}

} // namespace

std::u16string ResourceLibraryPathFor(std::u16string_view locale, std::u16string_view libraryName)
{
    std::u16string lang(locale);
    if (lang.empty())
        lang = wcrt::Utf8ToUtf16(PlatformConfig::Instance().UiLanguage());
    std::u16string path = PlatformConfig::Instance().ProgramFolder();
    if (!path.empty() && path.back() != u'\\')
        path += u'\\';
    path += lang;
    path += u"\\Resources\\";
    path += libraryName;
    return path;
}

std::u16string ResourceLibraryPath(std::u16string_view locale, std::u16string_view libraryName)
{
    std::u16string path = ResourceLibraryPathFor(locale, libraryName);
    if (IsRegularFile(path))
        return path;
    return ResourceLibraryPathFor(kFallbackLocale, libraryName);
}

bool HasResourceLibrary(std::u16string_view locale, std::u16string_view libraryName)
{
    return IsRegularFile(ResourceLibraryPathFor(locale, libraryName));
}

std::shared_ptr<const ResourceBundle> OpenResourceLibrary(std::u16string_view winPath, std::string* error)
{
    std::string host;
    DWORD mapError = 0;
    if (!win::WinPathToHost(winPath, host, &mapError)) {
        SetLastError(mapError ? mapError : ERROR_PATH_NOT_FOUND);
        if (error)
            *error = "no host path for " + wcrt::Utf16ToUtf8(winPath);
        return nullptr;
    }
    struct stat sb {};
    if (::stat(host.c_str(), &sb) != 0) {
        SetLastError(win::ErrnoToWin32(errno));
        if (error)
            *error = host + " does not exist";
        return nullptr;
    }
    std::string why;
    std::shared_ptr<const ResourceBundle> bundle = ResourceBundle::OpenFile(host, &why);
    if (!bundle) {
        SetLastError(kErrorBadFormat);
        if (error)
            *error = why;
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return bundle;
}

std::shared_ptr<const ResourceBundle> OpenLocaleResources(std::u16string_view locale, std::string* error)
{
    return OpenResourceLibrary(ResourceLibraryPath(locale), error);
}

void SetCurrentResources(std::shared_ptr<const ResourceBundle> bundle)
{
    std::lock_guard<std::mutex> lock(g_currentMutex);
    g_current = std::move(bundle);
}

std::shared_ptr<const ResourceBundle> CurrentResources()
{
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return g_current;
}

int LoadStringW(const ResourceBundle* bundle, UINT id, char16_t* buffer, int bufferMax)
{
    std::shared_ptr<const ResourceBundle> hold;
    auto b = Resolve(bundle, hold);
    if (!buffer)
        return 0;
    if (!b) {
        SetLastError(kErrorResourceTypeNotFound);
        if (bufferMax > 0)
            buffer[0] = u'\0';
        else if (bufferMax == 0)
            *reinterpret_cast<const char16_t**>(buffer) = nullptr;
        return 0;
    }
    int n = b->LoadStringW(id, buffer, bufferMax);
    if (n == 0)
        SetLastError(kErrorResourceNameNotFound);
    return n;
}

bool LoadString(UINT id, std::u16string& text, const ResourceBundle* bundle)
{
    std::shared_ptr<const ResourceBundle> hold;
    auto b = Resolve(bundle, hold);
    if (b && b->LoadString(id, text))
        return true;
    SetLastError(b ? kErrorResourceNameNotFound : kErrorResourceTypeNotFound);
    return false;
}

std::u16string LoadString(UINT id, const ResourceBundle* bundle)
{
    std::u16string text;
    LoadString(id, text, bundle);
    return text;
}

std::shared_ptr<const ResourceBundle> ProgramResources()
{
    // Built with the program by our own compiler: it cannot fail to open unless the build is
    // broken, and then an empty answer is the honest one.
    static const std::shared_ptr<const ResourceBundle> bundle =
        ResourceBundle::OpenMemory(kProgramResourceData, kProgramResourceDataSize);
    return bundle;
}

HINSTANCE ModuleHandle(const std::shared_ptr<const ResourceBundle>& bundle)
{
    if (!bundle)
        return nullptr;
    HINSTANCE h = reinterpret_cast<HINSTANCE>(const_cast<ResourceBundle*>(bundle.get()));
    std::lock_guard<std::mutex> lock(g_currentMutex);
    for (auto it = g_handles.begin(); it != g_handles.end();)
        it = it->second.expired() ? g_handles.erase(it) : std::next(it);
    g_handles[h] = bundle;
    return h;
}

std::shared_ptr<const ResourceBundle> BundleFromHandle(HINSTANCE module)
{
    std::lock_guard<std::mutex> lock(g_currentMutex);
    auto it = g_handles.find(module);
    return it == g_handles.end() ? nullptr : it->second.lock();
}

bool LoadStringForModule(HINSTANCE module, UINT id, std::u16string& text)
{
    std::shared_ptr<const ResourceBundle> bundle;
    if (!module)
        bundle = CurrentResources();
    else if (!(bundle = BundleFromHandle(module)))
        bundle = ProgramResources();
    if (!bundle) {
        SetLastError(kErrorResourceTypeNotFound);
        return false;
    }
    return LoadString(id, text, bundle.get());
}

bool LoadMenuResource(UINT id, ResMenu& menu)
{
    auto b = CurrentResources();
    if (b && b->LoadMenu(id, menu))
        return true;
    SetLastError(kErrorResourceNameNotFound);
    return false;
}

bool LoadDialogResource(UINT id, ResDialog& dialog)
{
    auto b = CurrentResources();
    if (b && b->LoadDialog(id, dialog))
        return true;
    SetLastError(kErrorResourceNameNotFound);
    return false;
}

std::vector<uint8_t> LoadImageResource(uint32_t type, UINT id)
{
    auto b = CurrentResources();
    ResourceBytes raw = b ? b->LoadImage(type, id) : ResourceBytes{};
    if (!raw) {
        SetLastError(kErrorResourceNameNotFound);
        return {};
    }
    return std::vector<uint8_t>(raw.data, raw.data + raw.size);
}

} // namespace res
