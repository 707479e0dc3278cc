// The layered configuration folder. The configuration exists in up to four copies (layers):
// the user's own copy, the all-users copy, the copy of the interface language beside the
// program and the shared "Configuration" folder beside the program. Callers build paths on
// the shared folder and hand them to the functions here, which map them to the right copy:
// reads take the first copy that exists (user, all-users, localised, shared), writes always
// land in the user's copy, and items the user deleted from another layer are hidden by marks
// kept in "vx_deleted_files.xml" in the user's copy.
//
// Not locked: used from one thread at a time. The file functions it calls take the
// file-operations lock themselves.
#pragma once

#include "Utility/MellFile.h"
#include "base/WinTypes.h"
#include "framework/CString.h"

namespace VX {
class URI;
}

// Where the four layers live. The application installs its own source at start-up; the
// default one asks the application services for the user's folder, takes the shared and
// localised folders from the application folders and knows no all-users folder.
class ConfigFolderSource {
public:
    virtual ~ConfigFolderSource() = default;
    // Folders end with a backslash.
    virtual bool GetUserConfigFolder(CString& folder);
    virtual bool GetAllUsersConfigFolder(CString& folder);
    virtual CString GetLocalizedConfigurationFolder();
    virtual CString GetAppConfigurationFolder();
};

// The installed source (never null). Passing null restores the default; the caller keeps
// ownership.
ConfigFolderSource& GetConfigFolderSource();
void SetConfigFolderSource(ConfigFolderSource* source);

// Layer folders as the configuration functions see them.
bool GetConfigUserFolder(CString& folder);
bool GetConfigAllUsersFolder(CString& folder);   // false once the all-users folder was missing
CString GetConfigLocalizedFolder();
CString GetConfigSharedFolder();

// Modes of ResolveConfigPath.
enum ConfigResolveMode { configWrite = 0, configRead = 1, configReadOther = 2 };

bool GetConfigRelativePath(const char16_t* path, CString& relative, bool includeUserLayers);
bool ResolveConfigPath(const char16_t* path, CString& resolved, CString* relative, int mode,
                       bool* isConfigPath = nullptr);
bool GetConfigReadPath(const char16_t* path, CString& resolved, int mode);
bool ResolveConfigURI(VX::URI& uri, int mode);
bool ConfigPathExists(const char16_t* path);
bool IsConfigurationPath(const char16_t* path);
bool IsInAppConfigurationFolder(const char16_t* path);

// Deleted marks -------------------------------------------------------------------------------
bool IsMarkedDeleted(const char16_t* relative);
void ClearDeletedMark(const char16_t* relative);
// Adds the lowercased relative path to the set and saves the list.
void MarkDeleted(const char16_t* relative);
bool SaveDeletedItems();
bool LoadDeletedItems();

// Start-up: the marks are out of force from the beginning of application initialisation
// until the start-up step that loads them.
void SuspendDeletedMarks();
void LoadDeletedMarksAtStartup();
// Forgets the deleted set, its load state and the all-users availability, and puts the marks
// in force: the state of a fresh process after start-up. For a new session and for tests.
void ResetConfigFolderState();

// Run-time-library open flags of ConfigOpenFileDescriptor.
enum : int {
    crtOpenWriteOnly = 0x1,
    crtOpenReadWrite = 0x2,
    crtOpenAppend = 0x8,
    crtOpenCreate = 0x100,
    crtOpenTruncate = 0x200,
    crtOpenExclusive = 0x400,
    crtOpenText = 0x4000,
    crtOpenBinary = 0x8000,
};

// A descriptor of the copy the path maps to (copy-on-write as ConfigFile::Open), or -1. There
// is one C library here, so both ways of opening give a descriptor of the same library; the
// flag is kept for callers written against the two.
int ConfigOpenFileDescriptor(const char16_t* path, int flags, bool useSystemLibrary);

// A text file (UTF-8 by default) opened through the layers.
class ConfigFile : public QZFile {
    DECLARE_DYNAMIC(ConfigFile)
public:
    ConfigFile();
    // Opens or throws the framework's file exception.
    ConfigFile(const char16_t* path, UINT openFlags);
    ~ConfigFile() override;

    using QZFile::Open;
    BOOL Open(const char16_t* path, UINT openFlags, CFileException* error = nullptr) override;
    void Write(const void* text, UINT count) override;
    int ReadAllText(CString& text, bool configurationText = false) override;
    // Consults the persistent file cache before detecting, and stores what was detected.
    int EnsureEncoding(bool configurationText) override;
    virtual const CString& GetOpenedPath() const { return m_openedPath; }
    const CString& GetRequestedPath() const { return m_requestedPath; }

private:
    CString m_requestedPath;
    CString m_openedPath;
};
