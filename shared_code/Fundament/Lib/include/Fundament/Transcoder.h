// Conversions between UTF-16, UTF-8 and the named byte encodings of documents and servers.
//
// Encoding names resolve to Windows code-page numbers; the conversions run through the
// platform's code-page converters. Failures show as empty results, never as exceptions.
#pragma once

#include "Fundament/FundamentExport.h"

#include <string>

namespace VX {

class FUNDAMENT_API Transcoder {
public:
    Transcoder& operator=(const Transcoder&);

    // Encoding of the system's own channels: always "utf-8".
    static std::string DefaultChannelEncoding();
    // Name of the process's ANSI code page ("Windows-1252", "shift_jis", "x-windows-65005").
    static std::string PlatformEncoding();
    static std::string DefaultSystemEncoding();

    static bool IsValidEncoding(const std::string& name);

    static std::u16string EncodingToUTF16(const std::string& bytes, const std::string& name);
    static std::string UTF16ToEncoding(const std::u16string& text, const std::string& name);
    static std::string EncodingToUTF8(const std::string& bytes, const std::string& name);
    static std::string UTF8ToEncoding(const std::string& utf8, const std::string& name);

    static std::u16string UTF8ToUTF16(const std::string& utf8);
    static std::string UTF16ToUTF8(const std::u16string& text);
    static std::u16string asUTF16(const std::string& utf8);
    static std::string asUTF8(const std::u16string& text);

    // Byte forms for the operating system's byte-oriented interfaces (the system encoding).
    static std::string asFilesystemString(const std::u16string& text);
    static std::u16string filesytemToUTF16(const std::string& bytes);
};

} // namespace VX
