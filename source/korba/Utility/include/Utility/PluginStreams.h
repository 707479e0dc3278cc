// Stream deliveries to hosted browser plug-ins, as tasks that the host's task scheduler
// advances one small step at a time on the user-interface thread: the data of a local file or
// of a remote URL (downloaded on a thread of its own) goes to the plug-in through its stream
// entry points (new stream, write-ready/write pairs, as-file, destroy stream).
#pragma once

#include "Utility/Download.h"

#include "Fundament/mell_pthread.h"
#include "framework/CString.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The plug-in interface's types, as the plug-ins expect them (64-bit layout).
struct NPP_t {
    void* pdata;   // the plug-in's
    void* ndata;   // the host's
};
using NPP = NPP_t*;
using NPError = int16_t;
using NPReason = int16_t;
using NPBool = unsigned char;
using NPMIMEType = char*;

struct NPStream {
    void* pdata;          // the plug-in's
    void* ndata;          // the host's: the task
    const char* url;
    uint32_t end;
    uint32_t lastmodified;
    void* notifyData;
};
static_assert(sizeof(NPStream) == 40, "the plug-ins' stream record layout");

enum : NPReason { NPRES_DONE = 0, NPRES_NETWORK_ERR = 1, NPRES_USER_BREAK = 2 };
enum : uint16_t { NP_NORMAL = 1, NP_SEEK = 2, NP_ASFILE = 3, NP_ASFILEONLY = 4 };

// The stream entry points of a plug-in.
struct NPStreamEntryPoints {
    NPError (*newStream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* streamType);
    int32_t (*writeReady)(NPP instance, NPStream* stream);
    int32_t (*write)(NPP instance, NPStream* stream, int32_t offset, int32_t length, void* buffer);
    void (*streamAsFile)(NPP instance, NPStream* stream, const char* fileName);
    NPError (*destroyStream)(NPP instance, NPStream* stream, NPReason reason);
};

class PluginTask {
public:
    virtual ~PluginTask() = default;
    // Non-zero: call again later; 0: done, the scheduler deletes the task.
    virtual int Step() = 0;
    // Ends the task (reason "user break"); non-zero when that finished the stream.
    virtual int Stop() = 0;
};

// A hosted plug-in instance as its streams see it; the host owns it.
class PluginStreamInstance {
public:
    virtual ~PluginStreamInstance() = default;
    virtual NPP GetNPP() = 0;
    virtual const NPStreamEntryPoints& GetEntryPoints() = 0;
    // The MIME type the plug-in was created for.
    virtual std::u16string GetMimeType() = 0;

    // The instance's running tasks, newest first.
    std::list<PluginTask*>& Tasks() { return m_tasks; }
    // Takes every task out of the list and stops it (the instance is going away); the
    // scheduler still frees them.
    void StopAllTasks();

private:
    std::list<PluginTask*> m_tasks;
};

class TaskGenericStream : public PluginTask {
public:
    static constexpr int32_t kChunk = 32768;

    TaskGenericStream(PluginStreamInstance* instance, void* notifyData);
    ~TaskGenericStream() override;

    int Step() override;
    int Stop() override;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual int32_t Read(void* buffer, int32_t length, bool& endOfData) = 0;
    virtual void OnStreamCreated(uint16_t* streamType) = 0;

    const std::u16string& StreamUrl() const { return m_streamUrl; }
    const std::u16string& LocalPath() const { return m_localPath; }
    NPReason Reason() const { return m_reason; }

protected:
    int Start();
    int Deliver();
    int Write();
    void Finish();

    uint32_t m_lastModified = 0;
    uint32_t m_end = 0;
    std::u16string m_localPath;
    std::u16string m_url;
    std::u16string m_streamUrl;
    NPReason m_reason = NPRES_DONE;
    PluginStreamInstance* m_instance;
    void* m_notifyData;
    int32_t m_offset = 0;
    NPStream* m_stream = nullptr;
    uint16_t m_streamType = NP_NORMAL;
    bool m_seekable = false;
    int m_started = 0;
    int m_finished = 0;
    int m_stopped = 0;
};

class CFile;

// A local file (a file URL or a path) streamed to the plug-in.
class TaskGetURL : public TaskGenericStream {
public:
    TaskGetURL(PluginStreamInstance* instance, const char16_t* url, void* notifyData, bool configurationLookup);
    ~TaskGetURL() override;

    bool Open() override;
    void Close() override;
    int32_t Read(void* buffer, int32_t length, bool& endOfData) override;
    void OnStreamCreated(uint16_t*) override {}

private:
    uint32_t m_bytesRead = 0;
    std::unique_ptr<CFile> m_file;
    bool m_configurationLookup;
};

// A remote http or ftp URL, downloaded on a thread of its own while the stream runs.
class TaskGetRemoteURL : public TaskGenericStream, public download::DownloadCallback {
public:
    TaskGetRemoteURL(PluginStreamInstance* instance, const char16_t* url, void* notifyData);
    ~TaskGetRemoteURL() override;

    bool Open() override;
    void Close() override;
    int32_t Read(void* buffer, int32_t length, bool& endOfData) override;
    void OnStreamCreated(uint16_t*) override {}

    void OnData(const VX::URI& source, const void* data, uint32_t length) override;
    bool OnError(const VX::URI& source) override;
    void OnComplete(const VX::URI& source) override;

private:
    static void* RunDownload(void* task);

    bool m_downloadEnded = false;
    bool m_downloadFailed = false;
    bool m_threadStarted = false;
    mell_pthread_t m_thread{};
    std::mutex m_bufferLock;
    std::condition_variable m_bufferChanged;
    std::vector<uint8_t> m_buffer;
    size_t m_bufferStart = 0;   // bytes at the front already passed on
};
