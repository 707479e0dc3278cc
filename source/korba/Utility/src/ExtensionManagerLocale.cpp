#include "Utility/ExtensionManagerLocale.h"

#include "Utility/ConfigFolder.h"
#include "Utility/FileUtils.h"
#include "Utility/MellFile.h"
#include "framework/Exceptions.h"

void SetExtensionManagerDefaultLocale(const char16_t* locale)
{
    const CString value = locale ? locale : u"";
    const CString shared = GetConfigSharedFolder();
    if (shared.IsEmpty())
        return;
    const CString path = shared + u"QuilloConfig.xml";
    if (!PathExists(path))
        return;
    try {
        QZFile file(path, CFile::modeReadWrite, 65001);
        CString text;
        file.ReadAllText(text, false);
        const CString openTag = u"<Data key=\"DefaultLocale\">";
        CString element = u"<Data key=\"DefaultLocale\"></Data>";
        element.Replace(u"><", CString(u">") + value + u"<");
        const int at = text.Find(openTag, 1);
        bool changed = false;
        if (at < 0) {
            const CString closing = u"</VariableForQuillo>";
            changed = text.Replace(closing, element + u"\n" + closing) > 0;
        } else {
            // The value runs to the next tag; a value of another length than the new one is
            // replaced whole, so the element stays well formed.
            const int start = at + openTag.GetLength();
            int end = text.Find(u'<', start);
            if (end < 0)
                end = text.GetLength();
            if (text.Mid(start, end - start) != value) {
                text = text.Left(start) + value + text.Mid(end);
                changed = true;
            }
        }
        if (!changed)
            return;
        file.SetEncoding(65001);
        file.SeekToBegin();
        file.CMellFile::Write(text.GetString(), static_cast<UINT>(text.GetLength()));
        // A shorter text (a shorter value, or a byte-order mark that is not written back)
        // must not leave the old file's tail behind.
        const ULONGLONG written = file.GetPosition();
        if (written < file.GetLength())
            file.SetLength(written);
        file.Close();
    } catch (CException* e) {
        e->Delete();
    }
}
