// Printers: page layout from the device mode, jobs written as PDF files, and misuse refused.
#include "TestWindows.h"

#include "win/Environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

using namespace wintest;

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct PrintFolder {
    QTemporaryDir dir;
    PrintFolder() { win::SetPrintFolder(dir.path().toStdU16String()); }
    ~PrintFolder()
    {
        win::SetPrintFolder(u"");
        win::SetPrinterNames({u"PDF"});
    }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

} // namespace

class Printing : public WinTest {};

TEST_F(Printing, PagesAreLaidOutFromTheDeviceMode)
{
    EXPECT_EQ(win::PrinterNames(), (std::vector<std::u16string>{u"PDF"}));
    EXPECT_EQ(CreateDC(nullptr, u"Nowhere", nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDC(nullptr, nullptr, nullptr, nullptr), nullptr);

    DEVMODEW letter{};
    letter.dmSize = sizeof letter;
    letter.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
    letter.dmPaperSize = DMPAPER_LETTER;
    letter.dmOrientation = DMORIENT_LANDSCAPE;
    letter.dmPrintQuality = 150;
    struct Case {
        const char* what;
        const DEVMODEW* mode;
        int width, height, dpi;
    };
    const Case cases[] = {
        {"defaults: A4 upright at 300 dpi", nullptr, 2480, 3508, 300},
        {"letter lying at 150 dpi", &letter, 1650, 1275, 150},
    };
    for (const Case& c : cases) {
        HDC dc = CreateDC(u"WINSPOOL", u"pdf", nullptr, c.mode); // names match without case
        ASSERT_NE(dc, nullptr) << c.what;
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width) << c.what;
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height) << c.what;
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width) << c.what;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi) << c.what;
        EXPECT_EQ(GetObjectType(dc), OBJ_DC);
        EXPECT_TRUE(DeleteDC(dc));
    }
    win::SetPrinterNames({});
    EXPECT_EQ(CreateDC(nullptr, u"PDF", nullptr, nullptr), nullptr) << "no printers, no printer DC";
    win::SetPrinterNames({u"PDF"});
}

TEST_F(Printing, JobsBecomePdfFilesWithOneFilePagePerPage)
{
    PrintFolder folder;
    HDC dc = CreateDC(nullptr, u"PDF", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(StartPage(dc), SP_ERROR) << "no job yet";
    DOCINFOW di{sizeof di, u"../site/index.htm: draft", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    EXPECT_EQ(StartDoc(dc, &di), SP_ERROR) << "one job at a time";
    EXPECT_EQ(EndPage(dc), SP_ERROR) << "no page open";
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        EXPECT_EQ(StartPage(dc), SP_ERROR);
        RECT box{100, 100, 600, 400};
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        TextOut(dc, 100, 500, u"index.htm:  1/2", 15);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    // The document name cannot lead the file out of the folder.
    ASSERT_EQ(folder.Files(), QStringList{QStringLiteral("_site_index.htm_ draft.pdf")});
    QByteArray pdf = Read(folder.dir.filePath(folder.Files().front()));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains("/Count 2")) << "two pages";

    // The same name again gets a file of its own; an abandoned job leaves none.
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << "an open page is ended with the job";
    EXPECT_EQ(folder.Files().size(), 2u);
    EXPECT_TRUE(folder.Files().contains(QStringLiteral("_site_index.htm_ draft (2).pdf")));
    DOCINFOW other{sizeof other, u"other", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &other), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(folder.Files().size(), 2u);
    ASSERT_GT(StartDoc(dc, &other), 0);
    EXPECT_TRUE(DeleteDC(dc)) << "deleting the DC abandons its job";
    EXPECT_EQ(folder.Files().size(), 2u);

    // A job may name its own file.
    HDC again = CreateDC(nullptr, u"PDF", nullptr, nullptr);
    std::u16string own = QDir(folder.dir.path()).filePath(QStringLiteral("own.pdf")).toStdU16String();
    DOCINFOW named{sizeof named, u"ignored", own.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(again, &named), 0);
    ASSERT_GT(StartPage(again), 0);
    ASSERT_GT(EndDoc(again), 0);
    EXPECT_TRUE(Read(QString::fromStdU16String(own)).startsWith("%PDF"));
    DeleteDC(again);
}
