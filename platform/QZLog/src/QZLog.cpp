#include "QZLog/QZLog.h"

#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qzlog_detail {
std::atomic<uint32_t> g_mask{0};
}

namespace {

// A log file that reaches this size at opening is moved aside, so that a log left on for
// weeks does not fill the disk; one older generation is kept.
constexpr off_t kRollSize = 16 * 1024 * 1024;

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<QZLogSink>> sinks;
    bool toStderr = false;
    bool fileEnabled = true;
    bool folderSet = false;
    std::u16string folder; // internal form, trailing backslash
    int fd = -1;
    bool openFailed = false; // not retried until the folder changes: one failure, not one per line
    std::string hostPath;
};

LogState& State()
{
    static LogState* state = new LogState; // never destroyed: records may come from late destructors
    return *state;
}

thread_local int t_indent = 0;

uint64_t ThreadId() { return static_cast<uint64_t>(::gettid()); }

int64_t NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::u16string DefaultFolder()
{
    std::u16string roaming = PlatformConfig::Instance().RoamingAppDataFolder();
    if (!roaming.empty() && roaming.back() != u'\\')
        roaming += u'\\';
    return roaming + u"Webzell\\Logs\\";
}

std::u16string CurrentFolderLocked(LogState& st)
{
    return st.folderSet ? st.folder : DefaultFolder();
}

void CloseLocked(LogState& st)
{
    if (st.fd >= 0)
        ::close(st.fd);
    st.fd = -1;
    st.openFailed = false;
    st.hostPath.clear();
}

std::string HostFilePathLocked(LogState& st)
{
    std::string hostFolder;
    if (!win::WinPathToHost(CurrentFolderLocked(st), hostFolder))
        return {};
    while (hostFolder.size() > 1 && hostFolder.back() == '/')
        hostFolder.pop_back();
    return hostFolder + "/QZLog.log";
}

void OpenLocked(LogState& st)
{
    if (st.fd >= 0 || st.openFailed)
        return;
    std::string path = HostFilePathLocked(st);
    if (path.empty() || !win::CreateHostFolders(path.substr(0, path.rfind('/')))) {
        st.openFailed = true;
        return;
    }
    struct stat sb {};
    if (::stat(path.c_str(), &sb) == 0 && sb.st_size >= kRollSize)
        ::rename(path.c_str(), (path.substr(0, path.size() - 4) + ".old.log").c_str());
    st.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (st.fd < 0) {
        st.openFailed = true;
        return;
    }
    st.hostPath = path;
}

void WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void Dispatch(QZLogRecord& record)
{
    std::string line = QZLogFormatLine(record);
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    for (const auto& sink : st.sinks)
        sink->Write(record, line);
    std::string withEnd = line + "\n";
    if (st.toStderr)
        WriteAll(2, withEnd);
    if (st.fileEnabled) {
        OpenLocked(st);
        if (st.fd >= 0)
            WriteAll(st.fd, withEnd); // O_APPEND: one write per line keeps lines whole
    }
}

QZLogRecord MakeRecord(QZLogKind kind, const char* source, const char* scope, int line)
{
    QZLogRecord r;
    r.timeMs = NowMs();
    r.threadId = ThreadId();
    r.kind = kind;
    r.indent = t_indent;
    r.source = source ? source : "";
    r.scope = scope ? scope : "";
    r.line = line;
    return r;
}

// Rewrites a narrow printf format into the wide formatter's conventions: in the narrow rules
// %s is narrow text and %S wide text, in the wide rules it is the other way round. Explicit
// size prefixes (%hs, %ls) mean the same in both and are kept.
std::u16string NarrowFormatToWide(const char* format)
{
    std::u16string in = wcrt::Utf8ToUtf16(format);
    std::u16string out;
    out.reserve(in.size() + 8);
    size_t i = 0;
    while (i < in.size()) {
        char16_t c = in[i++];
        out += c;
        if (c != u'%')
            continue;
        if (i < in.size() && in[i] == u'%') {
            out += in[i++];
            continue;
        }
        while (i < in.size() && std::u16string_view(u"-+ #0").find(in[i]) != std::u16string_view::npos)
            out += in[i++];
        while (i < in.size() && ((in[i] >= u'0' && in[i] <= u'9') || in[i] == u'*'))
            out += in[i++];
        if (i < in.size() && in[i] == u'.') {
            out += in[i++];
            while (i < in.size() && ((in[i] >= u'0' && in[i] <= u'9') || in[i] == u'*'))
                out += in[i++];
        }
        std::u16string length;
        static const char16_t* const kLengths[] = {u"I64", u"I32", u"hh", u"ll", u"h", u"l",
                                                   u"L", u"q", u"j", u"z", u"t", u"w", u"I"};
        for (const char16_t* candidate : kLengths) {
            std::u16string_view cv(candidate);
            if (in.compare(i, cv.size(), cv) == 0) {
                length = cv;
                i += cv.size();
                break;
            }
        }
        if (i >= in.size()) {
            out += length;
            break;
        }
        char16_t conv = in[i++];
        if (conv == u's' || conv == u'S' || conv == u'c' || conv == u'C') {
            bool upper = conv == u'S' || conv == u'C';
            bool wide;
            if (length == u"h")
                wide = false;
            else if (length == u"l" || length == u"w")
                wide = true;
            else
                wide = upper;
            bool isString = conv == u's' || conv == u'S';
            if (isString)
                out += wide ? u"ls" : u"hs";
            else
                out += wide ? u"c" : u"C";
        } else {
            out += length;
            out += conv;
        }
    }
    return out;
}

QZLogKind KindFromLevel(const char* level)
{
    if (!level)
        return QZLogKind::Info;
    struct Name { const char* text; QZLogKind kind; };
    static const Name names[] = {
        {"INF", QZLogKind::Info},     {"WRN", QZLogKind::Warning},
        {"DBG", QZLogKind::Debug},    {"CRT", QZLogKind::Critical},
        {"{", QZLogKind::ScopeEnter}, {"}", QZLogKind::ScopeLeave},
    };
    for (const Name& n : names)
        if (std::strcmp(level, n.text) == 0)
            return n.kind;
    return QZLogKind::Info;
}

void AdjustIndentAfter(QZLogKind kind)
{
    if (kind == QZLogKind::ScopeEnter || kind == QZLogKind::PerfStart)
        ++t_indent;
}

void AdjustIndentBefore(QZLogKind kind)
{
    if ((kind == QZLogKind::ScopeLeave || kind == QZLogKind::PerfStop) && t_indent > 0)
        --t_indent;
}

void WriteFormatted(QZLogKind kind, const char* source, const char* scope, int line,
                    std::string message, double elapsedMs = 0)
{
    AdjustIndentBefore(kind);
    QZLogRecord r = MakeRecord(kind, source, scope, line);
    r.message = std::move(message);
    r.elapsedMs = elapsedMs;
    Dispatch(r);
    AdjustIndentAfter(kind);
}

uint32_t MaskFromToken(const std::string& token, bool& known)
{
    known = true;
    static const struct { const char* name; uint32_t bits; } table[] = {
        {"INF", QZLOG_MASK_INF}, {"WRN", QZLOG_MASK_WRN}, {"DBG", QZLOG_MASK_DBG},
        {"CRT", QZLOG_MASK_CRT}, {"SCOPE", QZLOG_MASK_SCOPE}, {"PERF", QZLOG_MASK_PERF},
        {"ALL", QZLOG_MASK_ALL}, {"ON", QZLOG_MASK_ALL}, {"1", QZLOG_MASK_ALL},
        {"OFF", 0}, {"0", 0},
    };
    std::string upper = token;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const auto& e : table)
        if (upper == e.name)
            return e.bits;
    known = false;
    return 0;
}

struct EnvironmentSwitch {
    EnvironmentSwitch()
    {
        if (const char* v = std::getenv("WEBZELL_LOG"))
            QZLogConfigure(v);
    }
};
const EnvironmentSwitch g_environmentSwitch;

} // namespace

// ---- records and lines --------------------------------------------------------------------

const char* QZLogLevelText(QZLogKind kind)
{
    switch (kind) {
    case QZLogKind::Info: return "INF";
    case QZLogKind::Warning: return "WRN";
    case QZLogKind::Debug: return "DBG";
    case QZLogKind::Critical: return "CRT";
    case QZLogKind::ScopeEnter: return "{";
    case QZLogKind::ScopeLeave: return "}";
    case QZLogKind::PerfStart:
    case QZLogKind::PerfStop: return "PRF";
    }
    return "INF";
}

uint32_t QZLogMaskBit(QZLogKind kind)
{
    switch (kind) {
    case QZLogKind::Info: return QZLOG_MASK_INF;
    case QZLogKind::Warning: return QZLOG_MASK_WRN;
    case QZLogKind::Debug: return QZLOG_MASK_DBG;
    case QZLogKind::Critical: return QZLOG_MASK_CRT;
    case QZLogKind::ScopeEnter:
    case QZLogKind::ScopeLeave: return QZLOG_MASK_SCOPE;
    case QZLogKind::PerfStart:
    case QZLogKind::PerfStop: return QZLOG_MASK_PERF;
    }
    return QZLOG_MASK_INF;
}

// 2026-12-17 18:56:06.123 [4711] INF     KorbaApp::InitInstance: message (AppFramework\KorbaApp:120)
std::string QZLogFormatLine(const QZLogRecord& r)
{
    time_t secs = static_cast<time_t>(r.timeMs / 1000);
    tm local{};
    localtime_r(&secs, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%llu] %-3s ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(r.timeMs % 1000),
                  static_cast<unsigned long long>(r.threadId), QZLogLevelText(r.kind));
    std::string line = stamp;
    line.append(static_cast<size_t>(std::max(0, r.indent)) * 2, ' ');
    line += r.scope;
    switch (r.kind) {
    case QZLogKind::PerfStart:
        line += ": start " + r.message;
        break;
    case QZLogKind::PerfStop: {
        // Integer arithmetic: the process locale may use a decimal comma.
        long long micros = static_cast<long long>(r.elapsedMs * 1000.0 + 0.5);
        char ms[48];
        std::snprintf(ms, sizeof ms, " %lld.%03lld ms", micros / 1000, micros % 1000);
        line += ": stop " + r.message + ms;
        break;
    }
    default:
        if (!r.message.empty())
            line += ": " + r.message;
        break;
    }
    line += " (" + r.source + ":" + std::to_string(r.line) + ")";
    // A message with line breaks must not forge further records in the file.
    for (char& ch : line)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    return line;
}

// ---- switch ---------------------------------------------------------------------------------

uint32_t QZLogMask() { return qzlog_detail::g_mask.load(std::memory_order_relaxed); }

void QZLogSetMask(uint32_t mask)
{
    qzlog_detail::g_mask.store(mask & QZLOG_MASK_ALL, std::memory_order_relaxed);
}

void QZLogSetEnabled(bool on) { QZLogSetMask(on ? static_cast<uint32_t>(QZLOG_MASK_ALL) : 0u); }

bool QZLogConfigure(const std::string& spec)
{
    uint32_t mask = 0;
    bool wantStderr = false, noFile = false, levelGiven = false;
    size_t pos = 0;
    while (pos <= spec.size()) {
        size_t end = spec.find_first_of(",; ", pos);
        if (end == std::string::npos)
            end = spec.size();
        std::string token = spec.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty())
            continue;
        if (token == "stderr") {
            wantStderr = true;
            continue;
        }
        if (token == "nofile") {
            noFile = true;
            continue;
        }
        bool known = false;
        levelGiven = true;
        mask |= MaskFromToken(token, known);
        if (!known)
            return false;
    }
    // "stderr" alone means: everything, to stderr.
    if (!levelGiven && wantStderr)
        mask = QZLOG_MASK_ALL;
    QZLogSetMask(mask);
    QZLogSetStderr(wantStderr);
    QZLogSetFileEnabled(!noFile);
    return true;
}

// ---- sinks ----------------------------------------------------------------------------------

void QZLogMemorySink::Write(const QZLogRecord& record, const std::string&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.push_back(record);
}

std::vector<QZLogRecord> QZLogMemorySink::Records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::vector<std::string> QZLogMemorySink::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    lines.reserve(m_records.size());
    for (const QZLogRecord& record : m_records)
        lines.push_back(QZLogFormatLine(record));
    return lines;
}

void QZLogMemorySink::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.clear();
}

void QZLogAddSink(std::shared_ptr<QZLogSink> sink)
{
    if (!sink)
        return;
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.sinks.push_back(std::move(sink));
}

void QZLogRemoveSink(const std::shared_ptr<QZLogSink>& sink)
{
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.sinks.erase(std::remove(st.sinks.begin(), st.sinks.end(), sink), st.sinks.end());
}

void QZLogSetStderr(bool on)
{
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.toStderr = on;
}

void QZLogSetFileEnabled(bool on)
{
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.fileEnabled = on;
    if (!on)
        CloseLocked(st);
}

void QZLogSetFolder(const std::u16string& folder)
{
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.folder = folder;
    if (!st.folder.empty() && st.folder.back() != u'\\')
        st.folder += u'\\';
    st.folderSet = !folder.empty();
    CloseLocked(st);
}

std::u16string QZLogFolder()
{
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    return CurrentFolderLocked(st);
}

std::string QZLogFileHostPath()
{
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.fd >= 0 ? st.hostPath : HostFilePathLocked(st);
}

void QZLogFlush()
{
    LogState& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.fd >= 0)
        ::fdatasync(st.fd);
}

// ---- writing --------------------------------------------------------------------------------

void QZLogWriteV(QZLogKind kind, const char* source, const char* scope, int line,
                 const char16_t* format, va_list args)
{
    if (!QZLogIsOn(QZLogMaskBit(kind)))
        return;
    std::string message = format ? wcrt::Utf16ToUtf8(wcrt::FormatV(format, args)) : std::string();
    WriteFormatted(kind, source, scope, line, std::move(message));
}

void QZLogWriteV(QZLogKind kind, const char* source, const char* scope, int line,
                 const char* format, va_list args)
{
    if (!QZLogIsOn(QZLogMaskBit(kind)))
        return;
    std::string message;
    if (format) {
        std::u16string wideFormat = NarrowFormatToWide(format);
        message = wcrt::Utf16ToUtf8(wcrt::FormatV(wideFormat.c_str(), args));
    }
    WriteFormatted(kind, source, scope, line, std::move(message));
}

void QZLogWrite(QZLogKind kind, const char* source, const char* scope, int line,
                const char* format, ...)
{
    va_list args;
    va_start(args, format);
    QZLogWriteV(kind, source, scope, line, format, args);
    va_end(args);
}

void QZLogWrite(QZLogKind kind, const char* source, const char* scope, int line,
                const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    QZLogWriteV(kind, source, scope, line, format, args);
    va_end(args);
}

extern "C" void qz_log(const char* level, const char* source, const char* function, int line,
                       const char* format, ...)
{
    QZLogKind kind = KindFromLevel(level);
    if (!QZLogIsOn(QZLogMaskBit(kind)))
        return;
    va_list args;
    va_start(args, format);
    QZLogWriteV(kind, source, function, line, format, args);
    va_end(args);
}

extern "C" void qz_log_setAppName(const char16_t* folder, int length)
{
    if (!folder)
        return;
    std::u16string text = length < 0 ? std::u16string(folder)
                                     : std::u16string(folder, static_cast<size_t>(length));
    if (text.empty())
        return;
    if (text.back() != u'\\')
        text += u'\\';
    QZLogSetFolder(text + u"Logs\\");
}

// ---- scopes and timers ----------------------------------------------------------------------

QZLogScope::QZLogScope(const char* source, const char* scope, int line)
    : m_source(source), m_scope(scope), m_line(line), m_active(QZLogIsOn(QZLOG_MASK_SCOPE))
{
    if (m_active)
        WriteFormatted(QZLogKind::ScopeEnter, m_source, m_scope, m_line, {});
}

QZLogScope::~QZLogScope()
{
    if (m_active)
        WriteFormatted(QZLogKind::ScopeLeave, m_source, m_scope, m_line, {});
}

QZLogPerf::QZLogPerf(const char* source, const char* scope, int line, const char* label)
    : m_source(source), m_scope(scope), m_line(line), m_active(QZLogIsOn(QZLOG_MASK_PERF))
{
    if (!m_active)
        return;
    m_label = label ? label : "";
    m_start = std::chrono::steady_clock::now();
    WriteFormatted(QZLogKind::PerfStart, m_source, m_scope, m_line, m_label);
}

QZLogPerf::~QZLogPerf() { Stop(); }

void QZLogPerf::Stop()
{
    if (!m_active)
        return;
    m_active = false;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    WriteFormatted(QZLogKind::PerfStop, m_source, m_scope, m_line, m_label, ms);
}
