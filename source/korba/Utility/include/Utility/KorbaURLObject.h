// URL objects: one per image the application shows (a linked image file, an image named by a
// URL, an image resource of the user interface), resolved, loaded once, checked for changes
// and, for remote URLs, fetched in the background. The store owns them all; holders count
// references and the store deletes unreferenced objects when it prunes.
#pragma once

#include "Fundament/URI.h"
#include "Fundament/mell_pthread.h"
#include "base/WinTypes.h"

#include <cstdint>
#include <vector>
#include <map>
#include <memory>
#include <string>

// Size and times of a file, to notice that it changed. All zero when the file cannot be read.
struct FileSignature {
    uint64_t creationTime = 0;
    uint64_t lastWriteTime = 0;
    uint32_t size = 0;   // low 32 bits; 0 for a folder

    static FileSignature Read(const char16_t* path);
    bool operator==(const FileSignature& other) const
    {
        return creationTime == other.creationTime && lastWriteTime == other.lastWriteTime &&
               size == other.size;
    }
    bool operator!=(const FileSignature& other) const { return !(*this == other); }
};

// One decoded image of the user-interface image library.
class ImageData {
public:
    virtual ~ImageData() = default;
    // 0 success, 2 failure. 'flags' 2 always, plus 16 to read through the layered
    // configuration lookup.
    virtual int LoadFile(const char16_t* path, int flags) = 0;
    // An image resource's PNG bytes; 0 success, 2 failure.
    virtual int LoadPng(const uint8_t* data, size_t size) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetBitDepth() const = 0;
    virtual bool HasMask() const = 0;
    virtual bool IsAllTransparent() const = 0;
    virtual void SetTransparentColor(COLORREF colour) = 0;

    // Transformed copies; null when the library cannot make one. Styles: 1 grey-scale,
    // 2 disabled, 3 high-contrast, 4 disabled high-contrast.
    virtual std::unique_ptr<ImageData> MakeStyledCopy(int style) = 0;
    virtual std::unique_ptr<ImageData> MakeScaledCopy(int width, int height) = 0;
    // The image repeated columns x rows times.
    virtual std::unique_ptr<ImageData> MakeTiledCopy(int columns, int rows) = 0;
    // The image rendered as the screen-compatible bitmap: 32 bits per pixel, rows top-down,
    // bytes B, G, R, A. False when it cannot be rendered.
    virtual bool RenderPixels(std::vector<uint8_t>& pixels) = 0;
    // Replaces the image by the given pixels (same layout, 'bytesPerRow' per row); 0 success.
    virtual int LoadPixels(int width, int height, const uint8_t* rows, int bytesPerRow) = 0;
    // Draws the source rectangle into the destination; false when the draw failed.
    virtual bool Draw(HDC dc, const RECT& destination, const RECT& source, bool transparent) = 0;
};

// Names of the styled forms of an image; empty for any other number.
enum ImageStyle {
    normalStyle = 0,
    grayscaleStyle = 1,
    disabledStyle = 2,
    normalHighContrastStyle = 3,
    disabledHighContrastStyle = 4,
};
const char16_t* GetImageStyleName(int style);

// An idle task of the panels' idle processor.
class IdleHandler {
public:
    IdleHandler(const char* label, uint32_t mode, uint32_t interval, uint32_t maxInterval,
                uint32_t priority)
        : m_label(label), m_mode(mode), m_interval(interval), m_maxInterval(maxInterval),
          m_priority(priority)
    {
    }
    virtual ~IdleHandler() = default;
    // Non-zero: keep calling.
    virtual int OnIdle() = 0;

    const char* Label() const { return m_label; }
    uint32_t Mode() const { return m_mode; }
    uint32_t Interval() const { return m_interval; }
    uint32_t MaxInterval() const { return m_maxInterval; }
    uint32_t Priority() const { return m_priority; }

private:
    const char* m_label;
    uint32_t m_mode, m_interval, m_maxInterval, m_priority;
};

// What URL objects need from the rest of the program. The owners install theirs at start-up;
// the defaults answer as a program without an image library (every load fails), without
// design notes, with the idle processor absent and external downloads allowed.
class URLObjectServices {
public:
    virtual ~URLObjectServices() = default;
    // A new empty image, or null when none can be made.
    virtual std::unique_ptr<ImageData> CreateImage();
    // The image library's classification of a file's content: 0 GIF, 1 JPEG, 2 PNG, 4 other.
    virtual int ClassifyImageFile(const char16_t* path, bool layered);
    // The path of the original an image was exported from, from its design notes; empty for
    // none.
    virtual std::u16string GetLinkedOriginalPath(const char16_t* imagePath);
    // The preference that allows downloading external files.
    virtual bool IsRemoteDownloadAllowed();
    // The user-interface toolkit's icon type (2 selects the "_D" variants).
    virtual int GetIconType();
    // The theme-specific name of an image resource; empty to use the numeric id.
    virtual std::u16string GetThemeSpecificResourceName(UINT id);
    virtual void RegisterIdleHandler(IdleHandler& handler);
    virtual void UnregisterIdleHandler(IdleHandler& handler);
    // The program's own executable (internal path form); the key file of cached variants of
    // resource images.
    virtual std::u16string GetProgramFilePath();
    // Available physical memory plus available page file, in bytes.
    virtual uint64_t GetAvailableMemory();
    // A post that must arrive: a refused post is queued and posted again at idle time.
    virtual bool ReliablePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

URLObjectServices& GetURLObjectServices();
// Null restores the defaults; the caller keeps ownership.
void SetURLObjectServices(URLObjectServices* services);

// The temp-file cache that holds local copies of remote images; null (the default) is the
// process-wide one.
class UrlTempFileCache;
void SetURLObjectTempFileCache(UrlTempFileCache* cache);
UrlTempFileCache& GetURLObjectTempFileCache();

// While set (an asset refresh of the cloud libraries), every change check runs.
void SetURLObjectRecheckAll(bool on);
bool GetURLObjectRecheckAll();

// Resource type of the program's own packed images, beside bitmaps and PNG resources.
constexpr uint32_t kResourceTypeVXPG = 0x10002;

class IKorbaURLObject {
public:
    virtual ~IKorbaURLObject() = default;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual int32_t GetURL(std::u16string& out) = 0;
    virtual int32_t GetPath(std::u16string& out) = 0;
    virtual int32_t GetThemedPath(std::u16string& out) = 0;
    virtual int32_t GetMimeType(std::u16string& out) = 0;
    virtual int32_t GetFileSize(int64_t& out) = 0;
    virtual int32_t Refresh(int force) = 0;
    virtual int32_t SetPath(const char16_t* path, bool configuration) = 0;
    virtual int32_t SetConfigurationFlag(int flag) = 0;
    virtual int32_t RequestRecheck() = 0;
    virtual uint8_t GetFlags() = 0;
    virtual int32_t SetFlags(uint8_t flags) = 0;
    virtual int32_t GetSize(SIZE& out) = 0;
};

struct RemoteDownloadJob;
struct OriginalExistsCheckJob;

class KorbaURLObject : public IKorbaURLObject {
public:
    enum Flag : uint8_t {
        kLoadFailed = 0x01,
        kHasMask = 0x02,
        kAllTransparent = 0x04,
        kNoImageObject = 0x08,
        kRecheck = 0x10,
        kRemote = 0x20,
        kOriginalChanged = 0x40,
    };
    enum SourceFlag : uint8_t {
        kConfigurationFile = 0x02,
        kRemoteUrl = 0x04,
        kLinkedToOriginal = 0x08,
    };
    enum Type { kTypeUnknown = -1, kTypeGif = 0, kTypeJpeg = 1, kTypePng = 2, kTypeResource = 3, kTypeOther = 4 };
    enum DownloadState { kDownloadNone = 0, kDownloadPending = 1, kDownloaded = 2, kDownloadFailed = 3 };

    // Resource form.
    KorbaURLObject(UINT resourceId, COLORREF colour);
    // General form.
    KorbaURLObject(const char16_t* url, const char16_t* path, bool configuration, bool loadNow,
                   int loadValue, const char16_t* referenceUrl, bool allowAsync,
                   bool noThemeVariant);
    // Bitmap-data form: the image is built from a bitmap record (GetBitmapData).
    KorbaURLObject(const char16_t* url, const char16_t* path, bool configuration, const char16_t* referenceUrl,
                   const std::u16string& bitmapData);
    // Joins the object's background jobs (so deleting it may wait for a download).
    ~KorbaURLObject() override;
    KorbaURLObject(const KorbaURLObject&) = delete;
    KorbaURLObject& operator=(const KorbaURLObject&) = delete;

    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t GetURL(std::u16string& out) override;
    int32_t GetPath(std::u16string& out) override;
    int32_t GetThemedPath(std::u16string& out) override;
    int32_t GetMimeType(std::u16string& out) override;
    int32_t GetFileSize(int64_t& out) override;
    int32_t Refresh(int force) override;
    int32_t SetPath(const char16_t* path, bool configuration) override;
    int32_t SetConfigurationFlag(int flag) override;
    int32_t RequestRecheck() override;
    uint8_t GetFlags() override { return m_flags; }
    int32_t SetFlags(uint8_t flags) override;
    int32_t GetSize(SIZE& out) override;

    // The image as a bitmap record carried two bytes per code unit; 1 without an image.
    virtual int32_t GetBitmapData(std::u16string& out);
    // Copies that load the same file again and transform the image; each carries one
    // reference. Result 0.
    virtual int32_t MakeResizedCopy(SIZE size, KorbaURLObject** out);
    virtual int32_t MakeDisabledCopy(KorbaURLObject** out);
    virtual int32_t MakeGrayscaleCopy(KorbaURLObject** out);
    virtual int32_t MakeHighContrastCopy(KorbaURLObject** out);
    virtual int32_t MakeDisabledHighContrastCopy(KorbaURLObject** out);
    // Drawing with the fallback image 6233 (first forms) or 6232 (second forms): 0 when drawn,
    // 1 when the missing-image placeholder was drawn instead.
    virtual int32_t Draw(HDC dc, const RECT& destination, const RECT& source);
    virtual int32_t DrawWithAlternateFallback(HDC dc, const RECT& destination, const RECT& source);
    virtual int32_t DrawTiled(HDC dc, const RECT& destination, const RECT& clip, bool tileX, bool tileY);
    virtual int32_t DrawTiledWithAlternateFallback(HDC dc, const RECT& destination, const RECT& clip, bool tileX,
                                                   bool tileY);
    int DrawImage(HDC dc, const RECT& destination, RECT source, ImageData* fallback);
    int DrawImageTiled(HDC dc, RECT destination, const RECT& clip, bool tileX, bool tileY, ImageData* fallback);
    static void DrawMissingImagePlaceholder(HDC dc, const RECT& rect);
    // The persistent cache's file and entry of a styled form; false when there is none.
    bool GetVariantCacheKey(int style, std::u16string& file, std::u16string& entry) const;

    int GetType() const;
    virtual bool HasChanged(bool force);
    virtual int ReloadIfChanged(bool force, int value, int ignored = 0);
    ImageData* GetImage() const { return m_image.get(); }
    virtual int Load(int ignored, bool allowAsync, int loadResource);

    // True when it reloaded the image. Throttled to once per 10 seconds unless a recheck was
    // requested or every check is forced.
    bool CheckForChanges();
    bool CheckOriginal(const std::u16string& imagePath, std::u16string& originalPath);
    void UpdateOriginalSignature(const std::u16string& originalPath);
    int GetOriginalState() const { return m_originalState; }

    int GetDownloadState() const { return (m_typeAndState >> 5) & 7; }
    uint8_t GetSourceFlags() const { return m_sourceFlags; }
    uint16_t GetRefCount() const { return m_refCount; }
    const std::u16string& Url() const { return m_url; }
    const std::u16string& Path() const { return m_path; }
    const FileSignature& GetFileSignature() const { return m_fileSignature; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitDepth() const { return m_bitDepth; }
    COLORREF Colour() const { return static_cast<COLORREF>(m_colour); }
    void SetSourceFlag(uint8_t flag, bool on);
    void SetLastCheckTick(uint32_t tick) { m_lastCheckTick = tick; }

    // Reads "qzres:<id>[/<colour>]"; false when the text is no resource key.
    static bool ParseResourceKey(const std::u16string& url, UINT& id, int32_t& colour);
    // "vxres://" names of the alias table become resource keys; other text stays.
    static std::u16string ApplyResourceAlias(const std::u16string& url);
    static std::u16string ResourceKey(UINT id);
    static int GetImageFileType(const std::u16string& path, bool configuration);

protected:
    friend class KorbaURLObjectStore;
    void Init();
    void SetType(int type);
    void SetDownloadState(int state);
    int LoadImageFile(const std::u16string& path, ImageData& image, int& type);
    int ApplyLoadResult(int result, int type, int32_t colour);
    int LoadThemedResourceImage(UINT id, int32_t colour);
    int LoadResourceImage(UINT id, const std::u16string& name, int32_t colour);
    void DropImage();
    void JoinJobs();
    int32_t MakeCopy(int style, SIZE size, KorbaURLObject** out);
    int DrawOne(HDC dc, const RECT& destination, RECT source, ImageData* fallback, ImageData* image);

    bool m_noThemeVariant = false;
    std::u16string m_url;
    std::u16string m_path;
    std::u16string m_referenceUrl;
    uint32_t m_lastCheckTick = 0;
    FileSignature m_fileSignature;
    std::u16string m_mimeType;
    std::unique_ptr<ImageData> m_image;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_colour = -1;
    int32_t m_originalState = 0;
    FileSignature m_originalSignature;
    RemoteDownloadJob* m_downloadJob = nullptr;
    OriginalExistsCheckJob* m_originalCheckJob = nullptr;
    uint16_t m_refCount = 0;
    uint8_t m_bitDepth = 0;
    uint8_t m_flags = 0;
    uint32_t m_typeAndState = 4;
    uint8_t m_sourceFlags = 0;
};

// The image controls that take store images (masked bitmap buttons, resource-bitmap holders,
// self-sizing image controls); each keeps its own references.
class ImageButton {
public:
    virtual ~ImageButton() = default;
    virtual int SetImageURLs(KorbaURLObject* normal, KorbaURLObject* alternate) = 0;
};
class ResourceBitmapHolder {
public:
    virtual ~ResourceBitmapHolder() = default;
    // Takes its own reference and reads the size.
    virtual int SetImage(KorbaURLObject* image) = 0;
};
class SelfSizingImageControl {
public:
    virtual ~SelfSizingImageControl() = default;
    virtual ResourceBitmapHolder& Holder() = 0;
    // Resizes the control's window to the image.
    virtual void SizeToImage() = 0;
};

class KorbaURLObjectStore : public IdleHandler {
public:
    static const char16_t* RemoteDownloadCompleteMessageName();
    static const char16_t* OriginalExistsMessageName();
    static const UINT kBuiltInImages[][2];   // (id, colour) rows, ended by a zero id

    KorbaURLObjectStore();
    ~KorbaURLObjectStore() override;
    KorbaURLObjectStore(const KorbaURLObjectStore&) = delete;
    KorbaURLObjectStore& operator=(const KorbaURLObjectStore&) = delete;

    // Each lookup hands out one reference, which the caller gives back with Release.
    KorbaURLObject* GetResourceImage(UINT id, COLORREF colour);
    KorbaURLObject* GetForURL(const char16_t* pathOrUrl, bool configuration, int loadValue);
    KorbaURLObject* GetURLObjectForLink(const char16_t* baseUrl, const char16_t* siteRootUrl,
                                        const char16_t* link, bool configuration, int loadValue,
                                        int asyncMode, bool noThemeVariant);
    void GetLinkImageSize(SIZE& out, const char16_t* baseUrl, const char16_t* siteRootUrl,
                          const char16_t* link, bool configuration, bool always);

    int RequestRefresh(int flags);
    void ReloadResourceImages();
    // The estimated bytes freed.
    int64_t Prune(int flags);
    int OnIdle() override;

    // A styled form of a stored object (styles 0 to 4), computed once and kept in the
    // persistent cache; one reference for the caller. Null for a null object or another style.
    KorbaURLObject* GetStyledVariant(KorbaURLObject* object, int style);
    KorbaURLObject* LookupCachedVariant(KorbaURLObject* object, int style);
    void StoreVariantInCache(KorbaURLObject* object, KorbaURLObject* variant, int style);

    // Image controls. Each non-zero id or non-null URL is fetched from the store; the store's
    // references are released once the control has taken its own. The control's result.
    int SetButtonImages(ImageButton& button, UINT normalId, UINT alternateId, COLORREF colour);
    int SetMaskedButtonImages(ImageButton& button, UINT normalId, UINT alternateId, COLORREF colour);
    int SetButtonImageURLs(ImageButton& button, bool configuration, const char16_t* normalUrl,
                           const char16_t* alternateUrl);
    int SetMaskedButtonImageURLs(ImageButton& button, bool configuration, const char16_t* normalUrl,
                                 const char16_t* alternateUrl);
    int SetResourceBitmapImage(ResourceBitmapHolder& holder, UINT id, COLORREF colour);
    int SetImageControlImage(SelfSizingImageControl& control, UINT id, COLORREF colour);

    // External edits: a response-file object per editor launch, stored under the response
    // file's URL; ApplyExternalEdits applies what the editors reported (1 when anything was).
    int AddQFResponseFile(class KorbaDoc* document, const char16_t* documentFileUrl,
                          const char16_t* documentBaseUrl, const char16_t* siteRootUrl, const char16_t* link,
                          const char16_t* responsePath, const char16_t* tempDocumentPath);
    int AddStrobixResponseFile(class KorbaDoc* document, const char16_t* documentFileUrl,
                               const char16_t* documentBaseUrl, const char16_t* siteRootUrl,
                               const char16_t* link, const char16_t* responsePath,
                               const char16_t* tempDocumentPath);
    int ApplyExternalEdits();

    // Handlers of the two registered messages (the posted record is the receiver's).
    bool OnRemoteDownloadComplete(const VX::URI& uri);
    bool OnOriginalExistsEvaluated(const VX::URI& uri, bool exists);

    // The object stored under the key and style, without a reference; null when none.
    KorbaURLObject* Find(const std::u16string& key, int style = 0) const;
    // Stores an object (the store owns it), replacing and deleting any previous one.
    void Insert(const std::u16string& key, int style, KorbaURLObject* object);
    size_t KeyCount() const { return m_objects.size(); }
    bool IsRegisteredForIdle() const { return m_registered; }

private:
    KorbaURLObject* AddAndCheck(KorbaURLObject* object);

    std::map<std::u16string, std::map<int32_t, KorbaURLObject*>> m_objects;
    int32_t m_pendingFlags = 0;
    bool m_registered = false;
};

// The posted record of an original-exists check.
struct OriginalExistsResult {
    VX::URI imageUri;
    uint8_t exists = 0;
};
