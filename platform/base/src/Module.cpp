#include "base/Module.h"

#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One record per loaded module; the handle given out is the record's address, so a handle
// that is not in the table is recognised rather than passed to the loader.
struct ModuleRecord {
    void* dl = nullptr;        // loader handle; nullptr for data-file loads
    std::string hostPath;      // absolute host path of the file
    bool program = false;      // the executable itself
    int refs = 0;
};

struct ModuleTable {
    std::mutex mutex;
    std::map<ModuleRecord*, std::unique_ptr<ModuleRecord>> records;
    ModuleRecord* program = nullptr;
};

ModuleTable& Table()
{
    // Never destroyed: modules may be freed from static destructors of other objects.
    static ModuleTable* table = new ModuleTable();
    return *table;
}

HMODULE ToHandle(ModuleRecord* r) { return reinterpret_cast<HMODULE>(r); }

// Looks a handle up; the caller holds the table lock.
ModuleRecord* FindLocked(ModuleTable& t, HMODULE h)
{
    auto it = t.records.find(reinterpret_cast<ModuleRecord*>(h));
    return it == t.records.end() ? nullptr : it->second.get();
}

std::string ExecutablePath()
{
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
}

ModuleRecord* ProgramRecordLocked(ModuleTable& t)
{
    if (!t.program) {
        auto rec = std::make_unique<ModuleRecord>();
        rec->dl = dlopen(nullptr, RTLD_NOW);
        rec->hostPath = ExecutablePath();
        rec->program = true;
        rec->refs = 1;
        t.program = rec.get();
        t.records[rec.get()] = std::move(rec);
    }
    return t.program;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsAbsoluteWinPath(std::u16string_view p)
{
    if (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/')) return true;
    return p.size() >= 2 && (p[0] == u'\\' || p[0] == u'/') && (p[1] == u'\\' || p[1] == u'/');
}

bool EndsWithDll(std::u16string_view name)
{
    return name.size() > 4 && wcrt::wcsnicmp16(name.data() + name.size() - 4, u".dll", 4) == 0;
}

// Host paths to try for a module name, most exact first.
std::vector<std::string> Candidates(std::u16string_view fileName, DWORD& error)
{
    std::u16string winPath;
    if (IsAbsoluteWinPath(fileName)) {
        winPath = std::u16string(fileName);
    } else {
        // Bare names and relative paths: the program folder, nowhere else.
        std::u16string rel(fileName);
        while (!rel.empty() && (rel[0] == u'\\' || rel[0] == u'/')) rel.erase(0, 1);
        winPath = PlatformConfig::Instance().ProgramFolder() + rel;
    }
    std::string host;
    if (!win::WinPathToHost(winPath, host, &error)) return {};

    std::vector<std::string> out{host};
    const size_t slash = host.rfind('/');
    const std::string folder = host.substr(0, slash + 1);
    std::string base = host.substr(slash + 1);
    const bool dll = EndsWithDll(fileName);
    const bool noExtension = base.find('.') == std::string::npos;
    if (dll) base.resize(base.size() - 4);
    if (dll || noExtension) {
        out.push_back(folder + base + ".so");
        out.push_back(folder + "lib" + base + ".so");
    }
    return out;
}

HMODULE Load(LPCWSTR fileName, DWORD flags, bool dataOnly)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_MOD_NOT_FOUND;
    std::string found;
    for (const std::string& c : Candidates(fileName, error)) {
        if (IsRegularFile(c)) {
            found = c;
            break;
        }
    }
    if (found.empty()) {
        SetLastError(error == ERROR_INVALID_NAME ? ERROR_INVALID_NAME : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }

    ModuleTable& t = Table();
    if (dataOnly) {
        std::lock_guard<std::mutex> lock(t.mutex);
        // Data loads share one record per file, as code loads do through the loader.
        for (auto& [key, rec] : t.records) {
            if (!rec->dl && rec->hostPath == found) {
                ++rec->refs;
                return ToHandle(rec.get());
            }
        }
        auto rec = std::make_unique<ModuleRecord>();
        rec->hostPath = found;
        rec->refs = 1;
        ModuleRecord* raw = rec.get();
        t.records[raw] = std::move(rec);
        return ToHandle(raw);
    }

    // Outside our lock: the library's initialisers may load or free modules themselves.
    void* dl = dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto& [key, rec] : t.records) {
        if (rec->dl == dl && !rec->program) {
            ++rec->refs;
            return ToHandle(rec.get());
        }
    }
    auto rec = std::make_unique<ModuleRecord>();
    rec->dl = dl;
    rec->hostPath = found;
    rec->refs = 1;
    ModuleRecord* raw = rec.get();
    t.records[raw] = std::move(rec);
    return ToHandle(raw);
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) { return Load(fileName, 0, false); }

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags)
{
    if (file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool dataOnly =
        (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
    return Load(fileName, flags, dataOnly);
}

BOOL FreeLibrary(HMODULE module)
{
    ModuleTable& t = Table();
    void* dl = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        ModuleRecord* rec = FindLocked(t, module);
        if (!rec) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (rec->program) return TRUE;
        dl = rec->dl;
        if (--rec->refs == 0) t.records.erase(rec);
    }
    // Each code load took one loader reference; give it back outside our lock, since
    // unloading runs the module's destructors, which may load or free modules themselves.
    if (dl) dlclose(dl);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* dl = nullptr;
    {
        ModuleTable& t = Table();
        std::lock_guard<std::mutex> lock(t.mutex);
        ModuleRecord* rec = module ? FindLocked(t, module) : ProgramRecordLocked(t);
        if (!rec) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        dl = rec->dl;
    }
    if (!dl) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* sym = dlsym(dl, procName);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    ModuleTable& t = Table();
    if (!moduleName) {
        std::lock_guard<std::mutex> lock(t.mutex);
        return ToHandle(ProgramRecordLocked(t));
    }
    if (!*moduleName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_MOD_NOT_FOUND;
    const std::vector<std::string> candidates = Candidates(moduleName, error);
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const std::string& c : candidates) {
        for (auto& [key, rec] : t.records) {
            if (rec->hostPath == c) return ToHandle(rec.get());
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    const std::u16string name = win::ModuleFileName(module);
    if (name.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() >= size) {
        std::memcpy(fileName, name.data(), (size - 1) * sizeof(char16_t));
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, name.data(), name.size() * sizeof(char16_t));
    fileName[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(name.size());
}

namespace win {

std::string ModuleHostPath(HMODULE module)
{
    ModuleTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    ModuleRecord* rec = module ? FindLocked(t, module) : ProgramRecordLocked(t);
    return rec ? rec->hostPath : std::string();
}

std::u16string ModuleFileName(HMODULE module)
{
    const std::string host = ModuleHostPath(module);
    return host.empty() ? std::u16string() : HostPathToWin(host);
}

} // namespace win
