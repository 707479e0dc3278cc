#include "Utility/Download.h"

#include "Utility/UrlTempFileCache.h"
#include "base/FileApi.h"

#include <curl/curl.h>

#include <mutex>

namespace download {

namespace {

std::mutex& CaLock()
{
    static std::mutex lock;
    return lock;
}

std::string& CaFile()
{
    static std::string file;
    return file;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* handlerData)
{
    const size_t length = size * count;
    if (length == 0)
        return 0;
    HANDLE file = static_cast<HANDLE>(handlerData);
    size_t done = 0;
    while (done < length) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - done, 0x40000000u));
        DWORD written = 0;
        if (!WriteFile(file, data + done, chunk, &written, nullptr) || written != chunk)
            return 0;
        done += written;
    }
    return length;
}

struct CallbackRecord {
    DownloadCallback* callback;
    VX::URI source;
};

size_t WriteToCallback(char* data, size_t size, size_t count, void* handlerData)
{
    const size_t length = size * count;
    if (length == 0)
        return 0;
    auto* record = static_cast<CallbackRecord*>(handlerData);
    record->callback->OnData(record->source, data, static_cast<uint32_t>(length));
    return length;
}

} // namespace

void SetCertificateAuthorityFile(const std::string& pemFile)
{
    std::lock_guard<std::mutex> guard(CaLock());
    CaFile() = pemFile;
}

std::string GetCertificateAuthorityFile()
{
    std::lock_guard<std::mutex> guard(CaLock());
    return CaFile();
}

bool CurlDownloader::CanDownload(const VX::URI& source)
{
    return source.IsOfType("http") || source.IsOfType("https") || source.IsOfType("ftp");
}

int CurlDownloader::Perform(const VX::URI& source, WriteHandler handler, void* handlerData)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return CURLE_FAILED_INIT;
    const std::string url = source.ToString(false, false, false).str();
    const std::string caFile = GetCertificateAuthorityFile();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, handler);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, handlerData);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(curl, CURLOPT_SSLENGINE_DEFAULT, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return static_cast<int>(result);
}

bool CurlDownloader::DownloadToFile(const VX::URI& source, const VX::URI& target)
{
    const std::u16string path = VX::Transcoder::asUTF16(target.ToLocalPath().str());
    if (path.empty())
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    SetEndOfFile(file);
    const int result = Perform(source, &WriteToFile, file);
    CloseHandle(file);
    return result == 0;
}

void CurlDownloader::Download(const VX::URI& source, DownloadCallback& callback)
{
    CallbackRecord record{&callback, source};
    if (Perform(source, &WriteToCallback, &record) != 0)
        callback.OnError(source);
    else
        callback.OnComplete(source);
}

Registry::Registry()
{
    // The only use of libcurl's global state; done before any transfer can start.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Register(CountedHandle<Downloader>(new CurlDownloader));
    m_defaultDownloader = CountedHandle<Downloader>(new CurlDownloader);
}

Registry::~Registry()
{
    m_defaultDownloader = CountedHandle<Downloader>();
    for (auto& handle : m_downloaders)
        handle = CountedHandle<Downloader>();
}

Registry& Registry::Instance()
{
    static Registry registry;
    return registry;
}

void Registry::Register(const CountedHandle<Downloader>& downloader)
{
    for (const auto& handle : m_downloaders) {
        if (handle.get() == downloader.get())
            return;
    }
    m_downloaders.push_back(downloader);
}

CountedHandle<Downloader> Registry::FindDownloaderFor(const VX::URI& source) const
{
    for (const auto& handle : m_downloaders) {
        if (handle && handle->CanDownload(source))
            return handle;
    }
    return CountedHandle<Downloader>();
}

CountedHandle<Downloader> Registry::GetDefaultDownloader() const
{
    return m_defaultDownloader;
}

File::File(const VX::URI& source) : m_source(source) {}

File::File(const VX::URI& source, const VX::URI& target) : m_source(source), m_target(target) {}

File::~File() = default;

VX::URI File::Download()
{
    VX::URI target = m_target;
    if (!target.IsValidURI()) {
        UrlTempFileCache& cache = GetUrlTempFileCache();
        if (cache.Contains(m_source))
            return cache.Lookup(m_source);
        target = cache.Allocate(m_source, true, false, true);
    }
    bool done = false;
    try {
        CountedHandle<Downloader> downloader = Registry::Instance().FindDownloaderFor(m_source);
        if (downloader)
            done = downloader->DownloadToFile(m_source, target);
    } catch (...) {
        done = false;
    }
    if (!done)
        target = VX::URI();
    return target;
}

void File::DownloadWithCallback(DownloadCallback& callback)
{
    CountedHandle<Downloader> downloader = Registry::Instance().FindDownloaderFor(m_source);
    if (downloader)
        downloader->Download(m_source, callback);
    else
        callback.OnError(m_source);
}

} // namespace download
