// What an external editor (the bitmap or the animation editor) reports through its response
// file, and what an editing session makes of it.
//
// The editor writes lines of the form  <word> <action> "<path>"; only the last non-empty line
// counts. The action's first letter decides: C or E (closed without a new name), D (done),
// U (updated, the edit goes on). The path is where the edited file now is.
#pragma once

#include "framework/CString.h"

// Field widths of a response line: word and action 31 characters, path 259.
constexpr int kResponseWordSize = 32;
constexpr int kResponsePathSize = 260;

// Reads a response line as the wide scan format  %31ls %31ls "%259l[^"]"  does: the number of
// fields filled (0 to 3), or -1 when the line holds nothing but white space. Text beyond a
// field's width stays for the next field, as with the scan format.
int ScanResponseLine(const char16_t* line, char16_t word[kResponseWordSize], char16_t action[kResponseWordSize],
                     char16_t path[kResponsePathSize]);

enum class ResponseFileStatus { Line, NoLine, FileMissing, FileError };

// The last non-empty line of the response file (read as a configuration-folder text file, so
// UTF-8 without a byte-order mark), without its leading white space.
ResponseFileStatus ReadLastResponseLine(const char16_t* path, CString& line);

// The link bookkeeping of one external edit, kept by the response-file objects of the
// URL-object store. The links are absolute URLs.
class ExternalEditSession {
public:
    // What the session asks of its owner.
    class Owner {
    public:
        virtual ~Owner() = default;
        // Ends the edit: drops the temporary document copy and gives back the reference.
        virtual void Finish() = 0;
        // The in-place image editor drops any pending session of the active document for the
        // link (deleting that session's temporary file).
        virtual void DropInPlaceImageSession(const CString& link) = 0;
        // Puts the temporary copy of the document back into the document when it changed.
        virtual void TakeBackTemporaryDocument() = 0;
    };

    ExternalEditSession(const CString& documentBaseUrl, const CString& siteRootUrl, const CString& link);

    // Reads and interprets the response file; true while the edit goes on. A missing response
    // file ends the edit.
    bool ReadResponse(const char16_t* responsePath, Owner& owner);
    // Interprets one response line (already read); the same result as ReadResponse.
    bool ApplyResponseLine(const CString& line, Owner& owner);

    // Moves a pending new link into the current one. False when nothing is pending; else the
    // file paths of the old and the new link (empty for links that are not file URLs).
    bool TakeNewLink(CString& oldPath, CString& newPath);

    const CString& OriginalLink() const { return m_originalLink; }
    const CString& CurrentLink() const { return m_currentLink; }
    const CString& NewLink() const { return m_newLink; }
    const CString& DocumentBaseUrl() const { return m_documentBaseUrl; }
    const CString& SiteRootUrl() const { return m_siteRootUrl; }

private:
    bool Closed(Owner& owner);

    CString m_originalLink;
    CString m_currentLink;
    CString m_documentBaseUrl;
    CString m_siteRootUrl;
    CString m_newLink;
};
