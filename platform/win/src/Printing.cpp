// Printers: device contexts that draw pages into a bitmap at the printer's resolution, and jobs
// that put each finished page into a PDF file.
#include "Gdi.h"
#include "win/Environment.h"
#include "win/WinGdi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace win::gdi {

struct PrintJob {
    std::u16string printer;
    int dpi = 300;
    QSizeF pageMm;        // the sheet as it lies (orientation applied)
    HBITMAP page = nullptr;
    bool inDoc = false;
    bool inPage = false;
    int pages = 0;
    QString file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
};

namespace {

constexpr DWORD kErrorWriteFault = 29; // the file could not be written
std::mutex g_printMutex;
std::vector<std::u16string> g_printers{u"PDF"};
std::u16string g_folder;
int g_nextJob = 1;

QString Q(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string Fold(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

bool KnownPrinter(const std::u16string& name, std::u16string& canonical)
{
    std::lock_guard lock(g_printMutex);
    for (const auto& p : g_printers)
        if (Fold(p) == Fold(name)) {
            canonical = p;
            return true;
        }
    return false;
}

int PixelsOf(double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); }

// A document name becomes one plain file name: no folders, no device names, nothing hidden.
QString SafeFileName(const std::u16string& docName)
{
    QString name = Q(docName).trimmed();
    QString out;
    for (QChar c : name) {
        bool bad = c < QChar(0x20) || QStringLiteral("/\\:*?\"<>|").contains(c);
        out += bad ? QChar(u'_') : c;
    }
    while (out.startsWith(u'.')) out.remove(0, 1);
    if (out.size() > 120) out.truncate(120);
    return out.isEmpty() ? QStringLiteral("Document") : out;
}

QString UniquePath(const QString& folder, const QString& base)
{
    QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n) path = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    return path;
}

PrintJob* JobOf(HDC hdc)
{
    DC* dc = DCOf(hdc);
    return dc && dc->print ? dc->print.get() : nullptr;
}

int Fail()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
}

void Clear(PrintJob& job)
{
    if (Bitmap* b = BitmapOf(job.page)) b->img.fill(0xFFFFFFFFu);
}

} // namespace

bool PrinterCaps(const DC& dc, int index, int& value)
{
    const PrintJob& j = *dc.print;
    const Bitmap* b = BitmapOf(j.page);
    int w = b ? b->img.width() : 0, h = b ? b->img.height() : 0;
    switch (index) {
    case TECHNOLOGY: value = DT_RASPRINTER; return true;
    case HORZRES: case PHYSICALWIDTH: value = w; return true;
    case VERTRES: case PHYSICALHEIGHT: value = h; return true;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: value = 0; return true;
    case HORZSIZE: value = static_cast<int>(std::lround(j.pageMm.width())); return true;
    case VERTSIZE: value = static_cast<int>(std::lround(j.pageMm.height())); return true;
    case LOGPIXELSX: case LOGPIXELSY: value = j.dpi; return true;
    case BITSPIXEL: value = 24; return true;
    default: return false;
    }
}

HBITMAP EndPrinting(DC& dc)
{
    PrintJob& j = *dc.print;
    if (j.inDoc) {
        j.painter.reset();
        j.writer.reset();
        QFile::remove(j.file);
    }
    HBITMAP page = j.page;
    dc.print.reset();
    return page;
}

} // namespace win::gdi

using namespace win::gdi;

std::vector<std::u16string> win::PrinterNames()
{
    std::lock_guard lock(g_printMutex);
    return g_printers;
}

void win::SetPrinterNames(std::vector<std::u16string> names)
{
    std::lock_guard lock(g_printMutex);
    g_printers = std::move(names);
}

std::u16string win::PrintFolder()
{
    std::lock_guard lock(g_printMutex);
    if (!g_folder.empty()) return g_folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdU16String();
}

void win::SetPrintFolder(const std::u16string& folder)
{
    std::lock_guard lock(g_printMutex);
    g_folder = folder;
}

HDC CreateDC(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* mode)
{
    std::u16string name;
    if (!device || !KnownPrinter(device, name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto job = std::make_shared<PrintJob>();
    job->printer = name;
    QSizeF sheet(210.0, 297.0);
    bool landscape = false;
    if (mode) {
        if ((mode->dmFields & DM_PAPERSIZE) && mode->dmPaperSize == DMPAPER_LETTER) sheet = QSizeF(215.9, 279.4);
        if ((mode->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH) &&
            mode->dmPaperWidth > 0 && mode->dmPaperLength > 0)
            sheet = QSizeF(mode->dmPaperWidth / 10.0, mode->dmPaperLength / 10.0);
        landscape = (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE;
        if ((mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality > 0) job->dpi = mode->dmPrintQuality;
        else if ((mode->dmFields & DM_YRESOLUTION) && mode->dmYResolution > 0) job->dpi = mode->dmYResolution;
    }
    job->dpi = std::clamp(job->dpi, 72, 600);
    job->pageMm = landscape ? sheet.transposed() : sheet;
    job->page = CreateBitmap(PixelsOf(job->pageMm.width(), job->dpi), PixelsOf(job->pageMm.height(), job->dpi), 1, 32,
                             nullptr);
    if (!job->page) return nullptr;
    Clear(*job);
    HDC hdc = NewDC(DC::Memory);
    SelectObject(hdc, job->page);
    DCOf(hdc)->print = std::move(job);
    return hdc;
}

int StartDoc(HDC hdc, const DOCINFOW* info)
{
    PrintJob* j = JobOf(hdc);
    if (!j || j->inDoc) return Fail();
    std::u16string docName = info && info->lpszDocName ? std::u16string(info->lpszDocName) : std::u16string();
    if (info && info->lpszOutput && *info->lpszOutput) {
        j->file = Q(info->lpszOutput);
    } else {
        QString folder = Q(win::PrintFolder());
        QDir().mkpath(folder);
        j->file = UniquePath(folder, SafeFileName(docName));
    }
    auto writer = std::make_unique<QPdfWriter>(j->file);
    writer->setResolution(j->dpi);
    writer->setPageSize(QPageSize(j->pageMm, QPageSize::Millimeter));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setTitle(Q(docName));
    writer->setCreator(QStringLiteral("Webzell"));
    j->writer = std::move(writer);
    j->painter.reset();
    j->pages = 0;
    j->inDoc = true;
    j->inPage = false;
    std::lock_guard lock(g_printMutex);
    return g_nextJob++;
}

int StartPage(HDC hdc)
{
    PrintJob* j = JobOf(hdc);
    if (!j || !j->inDoc || j->inPage) return Fail();
    Clear(*j);
    j->inPage = true;
    return 1;
}

int EndPage(HDC hdc)
{
    PrintJob* j = JobOf(hdc);
    if (!j || !j->inPage) return Fail();
    j->inPage = false;
    if (j->pages > 0) j->writer->newPage();
    if (!j->painter) {
        j->painter = std::make_unique<QPainter>();
        if (!j->painter->begin(j->writer.get())) {
            j->painter.reset();
            SetLastError(kErrorWriteFault);
            return SP_ERROR;
        }
    }
    const Bitmap* b = BitmapOf(j->page);
    j->painter->drawImage(QRect(QPoint(0, 0), b->img.size()), b->img);
    ++j->pages;
    return 1;
}

int EndDoc(HDC hdc)
{
    PrintJob* j = JobOf(hdc);
    if (!j || !j->inDoc) return Fail();
    if (j->inPage && EndPage(hdc) <= 0) {
        AbortDoc(hdc);
        return SP_ERROR;
    }
    bool ok = true;
    if (j->painter) ok = j->painter->end();
    j->painter.reset();
    j->writer.reset();
    j->inDoc = false;
    if (!ok) {
        SetLastError(kErrorWriteFault);
        return SP_ERROR;
    }
    return 1;
}

int AbortDoc(HDC hdc)
{
    PrintJob* j = JobOf(hdc);
    if (!j || !j->inDoc) return Fail();
    j->painter.reset();
    j->writer.reset();
    QFile::remove(j->file);
    j->inDoc = false;
    j->inPage = false;
    return 1;
}
