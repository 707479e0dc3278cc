// QZLog: the program's diagnostic log.
//
// A record carries a timestamp, the writing thread, a level ("INF", "WRN", "DBG", "CRT"; "{"
// and "}" for scope entry and exit; "PRF" for performance start and stop), the source path
// (for example "AppFramework\KorbaApp"), the scope name ("KorbaApp::InitInstance"), the line
// and a printf-style message in UTF-8.
//
// Logging is off unless switched on, and a disabled level costs one relaxed atomic load: the
// macros test the level mask before any argument is formatted. The switch comes from the
// environment (WEBZELL_LOG, read once when the library starts) or from code (QZLogSetMask,
// QZLogSetEnabled), for example from the program's own logging preference.
//
//   WEBZELL_LOG=1 | on | all          every record kind
//   WEBZELL_LOG=0 | off               nothing
//   WEBZELL_LOG=INF,WRN,CRT,stderr    the listed kinds (INF WRN DBG CRT SCOPE PERF); the
//                                     token "stderr" also copies every line to stderr, and
//                                     "nofile" keeps the log file closed
//
// Sinks: the log file "QZLog.log" in the user's Logs folder (opened on the first record,
// appended to, one write per line under a mutex so lines never interleave), optionally stderr,
// and any sink added from code (QZLogMemorySink in tests).
//
// The log is readable by anyone who gets the file: passwords, tokens and keys never go into a
// message. There is deliberately no helper that takes a credential.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class QZLogKind : uint8_t {
    Info,       // "INF"
    Warning,    // "WRN"
    Debug,      // "DBG"
    Critical,   // "CRT"
    ScopeEnter, // "{"
    ScopeLeave, // "}"
    PerfStart,  // "PRF" start <label>
    PerfStop,   // "PRF" stop <label> with the elapsed milliseconds
};

// Bits of the level mask.
enum : uint32_t {
    QZLOG_MASK_INF = 0x01,
    QZLOG_MASK_WRN = 0x02,
    QZLOG_MASK_DBG = 0x04,
    QZLOG_MASK_CRT = 0x08,
    QZLOG_MASK_SCOPE = 0x10,
    QZLOG_MASK_PERF = 0x20,
    QZLOG_MASK_ALL = 0x3F,
};

struct QZLogRecord {
    int64_t timeMs = 0;      // wall clock, milliseconds since 1970-01-01 UTC
    uint64_t threadId = 0;   // kernel thread id
    QZLogKind kind = QZLogKind::Info;
    int indent = 0;          // nesting depth of the writing thread's scopes when written
    std::string source;      // source path as given (UTF-8)
    std::string scope;       // "Class::Method"
    int line = 0;
    std::string message;     // UTF-8; for performance records the label
    double elapsedMs = 0;    // performance stop records only
};

// Level text of a record kind: "INF", "WRN", "DBG", "CRT", "{", "}", "PRF".
const char* QZLogLevelText(QZLogKind kind);
uint32_t QZLogMaskBit(QZLogKind kind);
// The one-line text of a record as the file receives it, without the line end.
std::string QZLogFormatLine(const QZLogRecord& record);

// ---- switch ---------------------------------------------------------------------------------
namespace qzlog_detail {
extern std::atomic<uint32_t> g_mask;
}

inline bool QZLogIsOn(uint32_t maskBits)
{
    return (qzlog_detail::g_mask.load(std::memory_order_relaxed) & maskBits) != 0;
}
inline bool QZLogIsEnabled() { return QZLogIsOn(QZLOG_MASK_ALL); }
uint32_t QZLogMask();
void QZLogSetMask(uint32_t mask);
// On = every kind, off = nothing.
void QZLogSetEnabled(bool on);
// Parses a WEBZELL_LOG value and applies it (mask and stderr/file switches); returns false and
// changes nothing when the text holds an unknown token.
bool QZLogConfigure(const std::string& spec);

// ---- sinks ----------------------------------------------------------------------------------
class QZLogSink {
public:
    virtual ~QZLogSink() = default;
    // Called under the log's mutex, one record at a time, in the order they were written.
    virtual void Write(const QZLogRecord& record, const std::string& line) = 0;
};

// Keeps the records in memory: for tests.
class QZLogMemorySink : public QZLogSink {
public:
    void Write(const QZLogRecord& record, const std::string& line) override;
    std::vector<QZLogRecord> Records() const;
    // The records as the log file shows them.
    std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<QZLogRecord> m_records;
};

void QZLogAddSink(std::shared_ptr<QZLogSink> sink);
void QZLogRemoveSink(const std::shared_ptr<QZLogSink>& sink);
void QZLogSetStderr(bool on);
// The file sink is on by default; off keeps the file closed (and closes it when open).
void QZLogSetFileEnabled(bool on);
// The Logs folder, internal Windows form ("C:\...\Logs\"). The default is the roaming
// application-data folder + "Webzell\Logs\", or <product folder>\Logs\ once
// qz_log_setAppName was called. Changing it closes the open file.
void QZLogSetFolder(const std::u16string& folder);
std::u16string QZLogFolder();
// Host path of the log file, for tools and tests.
std::string QZLogFileHostPath();
void QZLogFlush();

// ---- writing --------------------------------------------------------------------------------
// The narrow forms take a UTF-8 format with the narrow printf rules: %s and %hs take UTF-8
// text, %ls and %S take UTF-16 (const char16_t*), %c a char, %lc and %C a char16_t. The wide
// forms take a UTF-16 format with the wide rules: %s and %ls take UTF-16, %S and %hs UTF-8.
// Numbers are always formatted in the "C" locale. Null text arguments print "(null)".
void QZLogWrite(QZLogKind kind, const char* source, const char* scope, int line,
                const char* format, ...);
void QZLogWrite(QZLogKind kind, const char* source, const char* scope, int line,
                const char16_t* format, ...);
void QZLogWriteV(QZLogKind kind, const char* source, const char* scope, int line,
                 const char* format, va_list args);
void QZLogWriteV(QZLogKind kind, const char* source, const char* scope, int line,
                 const char16_t* format, va_list args);

// The library's C entry points. level: "INF", "WRN", "DBG", "CRT", "{" or "}" (anything else
// is written as INF). They test the switch themselves.
extern "C" void qz_log(const char* level, const char* source, const char* function, int line,
                       const char* format, ...);
// The product data folder (length in UTF-16 units, or -1 for a terminated text); the log file
// moves to its "Logs" subfolder.
extern "C" void qz_log_setAppName(const char16_t* folder, int length);

// ---- scopes and timers ----------------------------------------------------------------------
// Writes "{" on construction and "}" on destruction and indents the records of this thread
// in between. When logging was off at construction nothing is written at either end, so the
// pair stays balanced if the switch changes meanwhile.
class QZLogScope {
public:
    QZLogScope(const char* source, const char* scope, int line);
    ~QZLogScope();
    QZLogScope(const QZLogScope&) = delete;
    QZLogScope& operator=(const QZLogScope&) = delete;

private:
    const char* m_source;
    const char* m_scope;
    int m_line;
    bool m_active;
};

// A timed phase: a performance start record with the label now, a stop record with the label
// and the elapsed milliseconds at Stop() or destruction. Phases nest like scopes.
class QZLogPerf {
public:
    QZLogPerf(const char* source, const char* scope, int line, const char* label);
    ~QZLogPerf();
    void Stop();
    QZLogPerf(const QZLogPerf&) = delete;
    QZLogPerf& operator=(const QZLogPerf&) = delete;

private:
    const char* m_source;
    const char* m_scope;
    int m_line;
    std::string m_label;
    std::chrono::steady_clock::time_point m_start;
    bool m_active;
};

// ---- macros ---------------------------------------------------------------------------------
// The source path of a file's records is QZLOG_SOURCE when the file defines it before
// including this header (for example "AppFramework\\KorbaApp"), else __FILE__.
#ifndef QZLOG_SOURCE
#define QZLOG_SOURCE __FILE__
#endif

#define QZLOG_RECORD_(kind, bit, scope, ...)                                                   \
    do {                                                                                       \
        if (QZLogIsOn(bit))                                                                    \
            QZLogWrite(kind, QZLOG_SOURCE, scope, __LINE__, __VA_ARGS__);                      \
    } while (0)

#define QZLOG_INF(scope, ...) QZLOG_RECORD_(QZLogKind::Info, QZLOG_MASK_INF, scope, __VA_ARGS__)
#define QZLOG_WRN(scope, ...) QZLOG_RECORD_(QZLogKind::Warning, QZLOG_MASK_WRN, scope, __VA_ARGS__)
#define QZLOG_DBG(scope, ...) QZLOG_RECORD_(QZLogKind::Debug, QZLOG_MASK_DBG, scope, __VA_ARGS__)
#define QZLOG_CRT(scope, ...) QZLOG_RECORD_(QZLogKind::Critical, QZLOG_MASK_CRT, scope, __VA_ARGS__)

#define QZLOG_CONCAT2_(a, b) a##b
#define QZLOG_CONCAT_(a, b) QZLOG_CONCAT2_(a, b)
// Scope records for the rest of the enclosing block.
#define QZLOG_SCOPE(scope) \
    QZLogScope QZLOG_CONCAT_(qzlogScope_, __LINE__)(QZLOG_SOURCE, scope, __LINE__)
// A timed phase for the rest of the enclosing block.
#define QZLOG_PERF(scope, label) \
    QZLogPerf QZLOG_CONCAT_(qzlogPerf_, __LINE__)(QZLOG_SOURCE, scope, __LINE__, label)
