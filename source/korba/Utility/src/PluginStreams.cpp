#include "Utility/PluginStreams.h"

#include "Utility/ConfigFolder.h"
#include "Utility/TempMBConvertionString.h"
#include "Utility/URLHelpers.h"

#include "framework/CFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A C-allocated copy in the interface's code page, freed with the stream record.
char* DuplicateInterfaceBytes(const std::u16string& text)
{
    const MBAPIString bytes(text.c_str());
    const char* source = bytes.GetBytes() ? bytes.GetBytes() : "";
    return strdup(source);
}

} // namespace

void PluginStreamInstance::StopAllTasks()
{
    std::list<PluginTask*> tasks;
    tasks.swap(m_tasks);
    for (PluginTask* task : tasks)
        task->Stop();
}

// ---------------------------------------------------------------------------------------------

TaskGenericStream::TaskGenericStream(PluginStreamInstance* instance, void* notifyData)
    : m_instance(instance), m_notifyData(notifyData)
{
    m_instance->Tasks().push_front(this);
}

TaskGenericStream::~TaskGenericStream()
{
    if (m_stream) {
        free(const_cast<char*>(m_stream->url));
        free(m_stream);
    }
    m_instance->Tasks().remove(this);
}

int TaskGenericStream::Step()
{
    if (m_finished)
        return 0;
    if (m_stopped) {
        m_reason = NPRES_USER_BREAK;
    } else {
        const int result = m_started ? Deliver() : Start();
        if (result != 0)
            return result;
    }
    Finish();
    return 0;
}

int TaskGenericStream::Stop()
{
    m_stopped = 1;
    return !Step();
}

int TaskGenericStream::Start()
{
    m_reason = NPRES_DONE;
    if (!Open())
        return 0;
    m_stream = static_cast<NPStream*>(calloc(1, sizeof(NPStream)));
    if (!m_stream)
        return 0;
    m_stream->pdata = nullptr;
    m_stream->ndata = this;
    m_stream->url = DuplicateInterfaceBytes(m_streamUrl);
    m_stream->end = m_end;
    m_stream->lastmodified = m_lastModified;
    m_stream->notifyData = m_notifyData;
    m_stopped = 0;
    m_streamType = NP_NORMAL;
    m_seekable = false;

    const NPStreamEntryPoints& plugin = m_instance->GetEntryPoints();
    char* mimeType = DuplicateInterfaceBytes(m_instance->GetMimeType());
    if (plugin.newStream)
        plugin.newStream(m_instance->GetNPP(), mimeType, m_stream, m_seekable, &m_streamType);
    free(mimeType);
    m_started = 1;
    OnStreamCreated(&m_streamType);
    return 1;
}

int TaskGenericStream::Deliver()
{
    if (m_streamType == NP_NORMAL || m_streamType == NP_ASFILE)
        return Write();
    return 0;
}

int TaskGenericStream::Write()
{
    const NPStreamEntryPoints& plugin = m_instance->GetEntryPoints();
    const int32_t ready = plugin.writeReady ? plugin.writeReady(m_instance->GetNPP(), m_stream) : 0;
    if (ready == 0)
        return 1;
    if (ready < 0) {
        m_reason = NPRES_NETWORK_ERR;
        return 0;
    }
    std::vector<uint8_t> buffer(kChunk);
    bool endOfData = false;
    const int32_t wanted = ready < kChunk ? ready : kChunk;
    const int32_t count = Read(buffer.data(), wanted, endOfData);
    if (plugin.write)
        plugin.write(m_instance->GetNPP(), m_stream, m_offset, count, buffer.data());
    m_offset += count;
    return endOfData ? 0 : 1;
}

void TaskGenericStream::Finish()
{
    if (m_started && m_stream) {
        const NPStreamEntryPoints& plugin = m_instance->GetEntryPoints();
        if ((m_streamType == NP_ASFILE || m_streamType == NP_ASFILEONLY) && m_reason == NPRES_DONE &&
            plugin.streamAsFile) {
            char* fileName = DuplicateInterfaceBytes(m_localPath);
            plugin.streamAsFile(m_instance->GetNPP(), m_stream, fileName);
            free(fileName);
        }
        if (plugin.destroyStream)
            plugin.destroyStream(m_instance->GetNPP(), m_stream, m_reason);
    }
    if (m_stream) {
        free(const_cast<char*>(m_stream->url));
        free(m_stream);
        m_stream = nullptr;
    }
    Close();
    m_finished = 1;
    m_instance->Tasks().remove(this);
}

// ---------------------------------------------------------------------------------------------

TaskGetURL::TaskGetURL(PluginStreamInstance* instance, const char16_t* url, void* notifyData,
                       bool configurationLookup)
    : TaskGenericStream(instance, notifyData), m_configurationLookup(configurationLookup)
{
    m_url = url ? url : u"";
    CString unescaped, local, streamUrl;
    UnescapeURLString(m_url.c_str(), unescaped);
    URLToLocalPath(unescaped, local);
    m_localPath = static_cast<const char16_t*>(local);
    LocalPathToFileURL(m_url.c_str(), streamUrl);
    m_streamUrl = static_cast<const char16_t*>(streamUrl);
}

TaskGetURL::~TaskGetURL() = default;

bool TaskGetURL::Open()
{
    auto file = std::make_unique<CFile>();
    if (m_configurationLookup) {
        CString resolved;
        if (GetConfigReadPath(m_localPath.c_str(), resolved, configReadOther) && !resolved.IsEmpty())
            m_localPath = static_cast<const char16_t*>(resolved);
    }
    if (!file->Open(m_localPath.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
        m_reason = NPRES_NETWORK_ERR;
        return false;
    }
    m_end = static_cast<uint32_t>(file->GetLength());
    CFileStatus status;
    if (file->GetStatus(status))
        m_lastModified = static_cast<uint32_t>(status.m_mtime.GetTime());
    m_file = std::move(file);
    return true;
}

void TaskGetURL::Close() { m_file.reset(); }

int32_t TaskGetURL::Read(void* buffer, int32_t length, bool& endOfData)
{
    UINT count = 0;
    if (m_file && length > 0) {
        try {
            count = m_file->Read(buffer, static_cast<UINT>(length));
        } catch (...) {
            count = 0;
        }
    }
    m_bytesRead += count;
    // A file that shrank since it was opened must still end its stream.
    endOfData = m_bytesRead >= m_end || count == 0;
    return static_cast<int32_t>(count);
}

// ---------------------------------------------------------------------------------------------

TaskGetRemoteURL::TaskGetRemoteURL(PluginStreamInstance* instance, const char16_t* url, void* notifyData)
    : TaskGenericStream(instance, notifyData)
{
    m_url = url ? url : u"";
    m_streamUrl = m_url;
}

TaskGetRemoteURL::~TaskGetRemoteURL() { Close(); }

void* TaskGetRemoteURL::RunDownload(void* argument)
{
    auto* task = static_cast<TaskGetRemoteURL*>(argument);
    const VX::URI source(CStringToUTF8(CString(task->m_url.c_str())).c_str());
    download::File(source).DownloadWithCallback(*task);
    return nullptr;
}

bool TaskGetRemoteURL::Open()
{
    m_threadStarted = mell_pthread_create(&m_thread, nullptr, &TaskGetRemoteURL::RunDownload, this) == 0;
    if (!m_threadStarted) {
        std::lock_guard<std::mutex> guard(m_bufferLock);
        m_downloadFailed = true;
        m_downloadEnded = true;
    }
    return true;
}

void TaskGetRemoteURL::Close()
{
    if (m_threadStarted) {
        mell_pthread_join(m_thread, nullptr);
        m_threadStarted = false;
    }
}

int32_t TaskGetRemoteURL::Read(void* buffer, int32_t length, bool& endOfData)
{
    int32_t count = 0;
    std::unique_lock<std::mutex> guard(m_bufferLock);
    while (count < length) {
        m_bufferChanged.wait(guard, [&] { return m_downloadEnded || m_buffer.size() > m_bufferStart; });
        const size_t buffered = m_buffer.size() - m_bufferStart;
        if (buffered == 0)
            break;   // ended
        const size_t take = std::min(buffered, static_cast<size_t>(length - count));
        memcpy(static_cast<uint8_t*>(buffer) + count, m_buffer.data() + m_bufferStart, take);
        m_bufferStart += take;
        count += static_cast<int32_t>(take);
        if (m_bufferStart == m_buffer.size()) {
            m_buffer.clear();
            m_bufferStart = 0;
        }
    }
    endOfData = m_downloadEnded && m_buffer.size() == m_bufferStart;
    // The failure becomes the stream's reason here, on the user-interface thread, so that a
    // stop's reason is never overwritten from the download thread.
    if (endOfData && m_downloadFailed)
        m_reason = NPRES_NETWORK_ERR;
    return count;
}

void TaskGetRemoteURL::OnData(const VX::URI&, const void* data, uint32_t length)
{
    std::lock_guard<std::mutex> guard(m_bufferLock);
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + length);
    m_bufferChanged.notify_all();
}

bool TaskGetRemoteURL::OnError(const VX::URI&)
{
    std::lock_guard<std::mutex> guard(m_bufferLock);
    m_downloadFailed = true;
    m_downloadEnded = true;
    m_bufferChanged.notify_all();
    return true;
}

void TaskGetRemoteURL::OnComplete(const VX::URI&)
{
    std::lock_guard<std::mutex> guard(m_bufferLock);
    m_downloadEnded = true;
    m_bufferChanged.notify_all();
}
