// Encoding names and the conversions behind VX::Transcoder.
#include "Fundament/Transcoder.h"

#include "base/CodePage.h"

#include <climits>
#include <cstdio>
#include <map>
#include <vector>

namespace VX {
namespace {

struct EncodingEntry {
    const char* name;
    int codePage;
};

// Names of documents and servers with their Windows code pages. Consecutive entries with
// one code page form a run. A name listed twice keeps the code page of its last entry; the
// name recorded for a code page is the first name of its last run.
const EncodingEntry kEncodings[] = {
    {"ASMO-708", 708}, {"Arabic (ASMO 708)", 708},
    {"DOS-720", 720}, {"Arabic (DOS)", 720},
    {"iso-8859-6", 28596}, {"Arabic (ISO)", 28596}, {"arabic", 28596}, {"csISOLatinArabic", 28596}, {"ECMA-114", 28596}, {"ISO_8859-6", 28596}, {"ISO_8859-6:1987", 28596}, {"iso-ir-127", 28596},
    {"x-mac-arabic", 10004}, {"Arabic (Mac)", 10004},
    {"windows-1256", 1256}, {"Arabic (Windows)", 1256}, {"cp1256", 1256},
    {"ibm775", 775}, {"Baltic (DOS)", 775}, {"CP500", 775},
    {"iso-8859-4", 28594}, {"Baltic (ISO)", 28594}, {"csISOLatin4", 28594}, {"ISO_8859-4", 28594}, {"ISO_8859-4:1988", 28594}, {"iso-ir-110", 28594}, {"l4", 28594}, {"latin4", 28594},
    {"windows-1257", 1257}, {"Baltic (Windows)", 1257},
    {"ibm852", 852}, {"Central European (DOS)", 852}, {"cp852", 852},
    {"iso-8859-2", 28592}, {"Central European (ISO)", 28592}, {"csISOLatin2", 28592}, {"iso_8859-2", 28592}, {"iso_8859-2:1987", 28592}, {"iso8859-2", 28592}, {"iso-ir-101", 28592}, {"l2", 28592}, {"latin2", 28592},
    {"x-mac-ce", 10029}, {"Central European (Mac)", 10029},
    {"windows-1250", 1250}, {"Central European (Windows)", 1250}, {"x-cp1250", 1250},
    {"EUC-CN", 51936}, {"Chinese Simplified (EUC)", 51936}, {"x-euc-cn", 51936},
    {"gb2312", 936}, {"Chinese Simplified (GB2312)", 936}, {"chinese", 936}, {"CN-GB", 936}, {"csGB2312", 936}, {"csGB231280", 936}, {"csISO58GB231280", 936}, {"GB_2312-80", 936}, {"GB231280", 936}, {"GB2312-80", 936}, {"GBK", 936}, {"iso-ir-58", 936},
    {"hz-gb-2312", 52936}, {"Chinese Simplified (HZ)", 52936},
    {"x-mac-chinesesimp", 10008}, {"Chinese Simplified (Mac)", 10008},
    {"big5", 950}, {"Chinese Traditional (Big5)", 950}, {"cn-big5", 950}, {"csbig5", 950}, {"x-big5", 950},
    {"x-Chinese-CNS", 20000}, {"Chinese Traditional (CNS)", 20000},
    {"x-Chinese-Eten", 20002}, {"Chinese Traditional (Eten)", 20002},
    {"x-mac-chinesetrad", 10002}, {"Chinese Traditional (Mac)", 10002},
    {"cp866", 866}, {"Cyrillic (DOS)", 866}, {"ibm866", 866},
    {"iso-8859-5", 28595}, {"Cyrillic (ISO)", 28595}, {"csISOLatin5", 28595}, {"csISOLatinCyrillic", 28595}, {"cyrillic", 28595}, {"ISO_8859-5", 28595}, {"ISO_8859-5:1988", 28595}, {"iso-ir-144", 28595}, {"l5", 28595},
    {"koi8-r", 20866}, {"Cyrillic (KOI8-R)", 20866}, {"csKOI8R", 20866}, {"koi", 20866}, {"koi8", 20866}, {"koi8r", 20866},
    {"koi8-u", 21866}, {"Cyrillic (KOI8-U)", 21866}, {"koi8-ru", 21866},
    {"x-mac-cyrillic", 10007}, {"Cyrillic (Mac)", 10007},
    {"windows-1251", 1251}, {"Cyrillic (Windows)", 1251}, {"x-cp1251", 1251},
    {"x-Europa", 29001}, {"Europa", 29001},
    {"x-IA5-German", 20106}, {"German (IA5)", 20106},
    {"ibm737", 737}, {"Greek (DOS)", 737},
    {"iso-8859-7", 28597}, {"Greek (ISO)", 28597}, {"csISOLatinGreek", 28597}, {"ECMA-118", 28597}, {"ELOT_928", 28597}, {"greek", 28597}, {"greek8", 28597}, {"ISO_8859-7", 28597}, {"ISO_8859-7:1987", 28597}, {"iso-ir-126", 28597},
    {"x-mac-greek", 10006}, {"Greek (Mac)", 10006},
    {"windows-1253", 1253}, {"Greek (Windows)", 1253},
    {"ibm869", 869}, {"Greek, Modern (DOS)", 869},
    {"DOS-862", 862}, {"Hebrew (DOS)", 862},
    {"iso-8859-8-i", 38598}, {"Hebrew (ISO-Logical)", 38598}, {"logical", 38598},
    {"iso-8859-8", 28598}, {"Hebrew (ISO-Visual)", 28598}, {"csISOLatinHebrew", 28598}, {"hebrew", 28598}, {"ISO_8859-8", 28598}, {"ISO_8859-8:1988", 28598}, {"ISO-8859-8", 28598}, {"iso-ir-138", 28598}, {"visual", 28598},
    {"x-mac-hebrew", 10005}, {"Hebrew (Mac)", 10005},
    {"windows-1255", 1255}, {"Hebrew (Windows)", 1255}, {"ISO_8859-8-I", 1255}, {"ISO-8859-8visual", 1255},
    {"x-EBCDIC-Arabic", 20420}, {"IBM EBCDIC (Arabic)", 20420},
    {"x-EBCDIC-CyrillicRussian", 20880}, {"IBM EBCDIC (Cyrillic Russian)", 20880},
    {"x-EBCDIC-CyrillicSerbianBulgarian", 21025}, {"IBM EBCDIC (Cyrillic Serbian-Bulgarian)", 21025},
    {"x-EBCDIC-DenmarkNorway", 20277}, {"IBM EBCDIC (Denmark-Norway)", 20277},
    {"x-ebcdic-denmarknorway-euro", 1142}, {"IBM EBCDIC (Denmark-Norway-Euro)", 1142},
    {"x-EBCDIC-FinlandSweden", 20278}, {"IBM EBCDIC (Finland-Sweden)", 20278},
    {"x-ebcdic-finlandsweden-euro", 1143}, {"IBM EBCDIC (Finland-Sweden-Euro)", 1143},
    {"x-ebcdic-france-euro", 1147}, {"IBM EBCDIC (France-Euro)", 1147},
    {"x-EBCDIC-Germany", 20273}, {"IBM EBCDIC (Germany)", 20273},
    {"x-ebcdic-germany-euro", 1141}, {"IBM EBCDIC (Germany-Euro)", 1141},
    {"x-EBCDIC-GreekModern", 875}, {"IBM EBCDIC (Greek Modern)", 875},
    {"x-EBCDIC-Greek", 20423}, {"IBM EBCDIC (Greek)", 20423},
    {"x-EBCDIC-Hebrew", 20424}, {"IBM EBCDIC (Hebrew)", 20424},
    {"x-EBCDIC-Icelandic", 20871}, {"IBM EBCDIC (Icelandic)", 20871},
    {"x-ebcdic-icelandic-euro", 1149}, {"IBM EBCDIC (Icelandic-Euro)", 1149},
    {"x-ebcdic-international-euro", 1148}, {"IBM EBCDIC (International-Euro)", 1148},
    {"x-EBCDIC-Italy", 20280}, {"IBM EBCDIC (Italy)", 20280},
    {"x-ebcdic-italy-euro", 1144}, {"IBM EBCDIC (Italy-Euro)", 1144},
    {"x-EBCDIC-JapaneseAndKana", 50930}, {"IBM EBCDIC (Japanese and Japanese Katakana)", 50930},
    {"x-EBCDIC-JapaneseAndJapaneseLatin", 50939}, {"IBM EBCDIC (Japanese and Japanese-Latin)", 50939},
    {"x-EBCDIC-JapaneseAndUSCanada", 50931}, {"IBM EBCDIC (Japanese and US-Canada)", 50931},
    {"x-EBCDIC-JapaneseKatakana", 20290}, {"IBM EBCDIC (Japanese katakana)", 20290},
    {"x-EBCDIC-KoreanAndKoreanExtended", 50933}, {"IBM EBCDIC (Korean and Korean Extended)", 50933},
    {"x-EBCDIC-KoreanExtended", 20833}, {"IBM EBCDIC (Korean Extended)", 20833},
    {"CP870", 20880},
    {"IBM EBCDIC (Multilingual Latin-2)", 870},
    {"x-EBCDIC-SimplifiedChinese", 50935}, {"IBM EBCDIC (Simplified Chinese)", 50935},
    {"X-EBCDIC-Spain", 20284}, {"IBM EBCDIC (Spain)", 20284},
    {"x-ebcdic-spain-euro", 1145}, {"IBM EBCDIC (Spain-Euro)", 1145},
    {"x-EBCDIC-Thai", 20838}, {"IBM EBCDIC (Thai)", 20838},
    {"x-EBCDIC-TraditionalChinese", 50937}, {"IBM EBCDIC (Traditional Chinese)", 50937},
    {"CP1026", 1026}, {"IBM EBCDIC (Turkish Latin-5)", 1026},
    {"x-EBCDIC-Turkish", 20905}, {"IBM EBCDIC (Turkish)", 20905},
    {"x-EBCDIC-UK", 20285}, {"IBM EBCDIC (UK)", 20285},
    {"x-ebcdic-uk-euro", 1146}, {"IBM EBCDIC (UK-Euro)", 1146},
    {"ebcdic-cp-us", 37}, {"IBM EBCDIC (US-Canada)", 37},
    {"x-ebcdic-cp-us-euro", 1140}, {"IBM EBCDIC (US-Canada-Euro)", 1140},
    {"ibm861", 861}, {"Icelandic (DOS)", 861},
    {"x-mac-icelandic", 10079}, {"Icelandic (Mac)", 10079},
    {"x-iscii-as", 57006}, {"ISCII Assamese", 57006},
    {"x-iscii-be", 57003}, {"ISCII Bengali", 57003},
    {"x-iscii-de", 57002}, {"ISCII Devanagari", 57002},
    {"x-iscii-gu", 57010}, {"ISCII Gujarathi", 57010},
    {"x-iscii-ka", 57008}, {"ISCII Kannada", 57008},
    {"x-iscii-ma", 57009}, {"ISCII Malayalam", 57009},
    {"x-iscii-or", 57007}, {"ISCII Oriya", 57007},
    {"x-iscii-pa", 57011}, {"ISCII Panjabi", 57011},
    {"x-iscii-ta", 57004}, {"ISCII Tamil", 57004},
    {"x-iscii-te", 57005}, {"ISCII Telugu", 57005},
    {"euc-jp", 51932}, {"Japanese (EUC)", 51932}, {"csEUCPkdFmtJapanese", 51932}, {"Extended_UNIX_Code_Packed_Format_for_Japanese", 51932}, {"x-euc", 51932}, {"x-euc-jp", 51932},
    {"iso-2022-jp", 50220}, {"Japanese (JIS)", 50220},
    {"_iso-2022-jp$SIO", 50222}, {"Japanese (JIS-Allow 1 byte Kana - SO/SI)", 50222},
    {"csISO2022JP", 50221}, {"Japanese (JIS-Allow 1 byte Kana)", 50221}, {"_iso-2022-jp$ESC", 50221},
    {"x-mac-japanese", 10001}, {"Japanese (Mac)", 10001},
    {"shift_jis", 932}, {"Japanese (Shift-JIS)", 932}, {"csShiftJIS", 932}, {"csWindows31J", 932}, {"ms_Kanji", 932}, {"shift-jis", 932}, {"x-ms-cp932", 932}, {"x-sjis", 932},
    {"ks_c_5601-1987", 949}, {"Korean", 949}, {"csKSC56011987", 949}, {"euc-kr", 949}, {"iso-ir-149", 949}, {"korean", 949}, {"ks_c_5601", 949}, {"ks_c_5601_1987", 949}, {"ks_c_5601-1989", 949}, {"KSC_5601", 949}, {"KSC5601", 949},
    {"euc-kr", 51949}, {"Korean (EUC)", 51949}, {"csEUCKR", 51949},
    {"iso-2022-kr", 50225}, {"Korean (ISO)", 50225}, {"csISO2022KR", 50225},
    {"x-mac-korean", 10003}, {"Korean (Mac)", 10003},
    {"Johab", 1361}, {"Korean (Johab)", 1361},
    {"iso-8859-3", 28593}, {"Latin 3 (ISO)", 28593}, {"csISOLatin3", 28593}, {"ISO_8859-3", 28593}, {"ISO_8859-3:1988", 28593}, {"iso-ir-109", 28593}, {"l3", 28593}, {"latin3", 28593},
    {"iso-8859-15", 28605}, {"Latin 9 (ISO)", 28605}, {"csISOLatin9", 28605}, {"ISO_8859-15", 28605}, {"l9", 28605}, {"latin9", 28605},
    {"x-IA5-Norwegian", 20108}, {"Norwegian (IA5)", 20108},
    {"IBM437", 437}, {"OEM United States", 437}, {"437", 437}, {"cp437", 437}, {"csPC8", 437}, {"CodePage437", 437},
    {"x-IA5-Swedish", 20107}, {"Swedish (IA5)", 20107},
    {"windows-874", 874}, {"Thai (Windows)", 874}, {"DOS-874", 874}, {"iso-8859-11", 874}, {"TIS-620", 874},
    {"ibm857", 857}, {"Turkish (DOS)", 857},
    {"iso-8859-9", 28599}, {"Turkish (ISO)", 28599}, {"csISOLatin5", 28599}, {"ISO_8859-9", 28599}, {"ISO_8859-9:1989", 28599}, {"iso-ir-148", 28599}, {"l5", 28599}, {"latin5", 28599},
    {"x-mac-turkish", 10081}, {"Turkish (Mac)", 10081},
    {"windows-1254", 1254}, {"Turkish (Windows)", 1254},
    {"unicode", 1200}, {"Unicode", 1200}, {"utf-16", 1200},
    {"unicodeFFFE", 1201}, {"Unicode (Big-Endian)", 1201},
    {"utf-7", 65000}, {"Unicode (UTF-7)", 65000}, {"csUnicode11UTF7", 65000}, {"unicode-1-1-utf-7", 65000}, {"x-unicode-2-0-utf-7", 65000},
    {"utf-8", 65001}, {"unicode-1-1-utf-8", 65001}, {"Unicode (UTF-8)", 65001}, {"unicode-2-0-utf-8", 65001}, {"x-unicode-2-0-utf-8", 65001},
    {"us-ascii", 20127}, {"US-ASCII", 20127}, {"ANSI_X3.4-1968", 20127}, {"ANSI_X3.4-1986", 20127}, {"ascii", 20127}, {"cp367", 20127}, {"csASCII", 20127}, {"IBM367", 20127}, {"ISO_646.irv:1991", 20127}, {"ISO646-US", 20127}, {"iso-ir-6", 20127}, {"us", 20127},
    {"windows-1258", 1258}, {"Vietnamese (Windows)", 1258},
    {"ibm850", 850}, {"Western European (DOS)", 850},
    {"x-IA5", 20105}, {"Western European (IA5)", 20105},
    {"iso-8859-1", 28591}, {"Western European (ISO)", 28591}, {"cp819", 28591}, {"csISOLatin1", 28591}, {"ibm819", 28591}, {"iso_8859-1", 28591}, {"iso_8859-1:1987", 28591}, {"iso8859-1", 28591}, {"iso-ir-100", 28591}, {"l1", 28591}, {"latin1", 28591},
    {"macintosh", 10000}, {"Western European (Mac)", 10000},
    {"Windows-1252", 1252}, {"Western European (Windows)", 1252}, {"ANSI_X3.4-1968", 1252}, {"ANSI_X3.4-1986", 1252}, {"ascii", 1252}, {"cp367", 1252}, {"cp819", 1252}, {"csASCII", 1252}, {"IBM367", 1252}, {"ibm819", 1252}, {"ISO_646.irv:1991", 1252}, {"iso_8859-1", 1252}, {"iso_8859-1:1987", 1252}, {"ISO646-US", 1252}, {"iso8859-1", 1252}, {"iso-8859-1", 1252}, {"iso-ir-100", 1252}, {"iso-ir-6", 1252}, {"latin1", 1252}, {"us", 1252}, {"us-ascii", 1252}, {"x-ansi", 1252},
};

struct EncodingMaps {
    std::map<std::string, int> byName;
    std::map<int, std::string> byCodePage;

    EncodingMaps()
    {
        const size_t count = sizeof(kEncodings) / sizeof(kEncodings[0]);
        for (size_t i = 0; i < count; ++i) {
            byName[kEncodings[i].name] = kEncodings[i].codePage;
            const bool runStart = i == 0 || kEncodings[i - 1].codePage != kEncodings[i].codePage;
            if (runStart)
                byCodePage[kEncodings[i].codePage] = kEncodings[i].name;
        }
    }
};

const EncodingMaps& Maps()
{
    static const EncodingMaps maps;
    return maps;
}

// Built while the library loads, so lookups on any thread only read.
[[maybe_unused]] const EncodingMaps& g_mapsAtLoad = Maps();

// The "%ld" conversion after a fixed prefix: optional white space, sign, decimal digits;
// trailing text is ignored.
bool ScanNumberAfter(const std::string& name, const char* prefix, long& number)
{
    long value = 0;
    const std::string format = std::string(prefix) + "%ld";
    if (std::sscanf(name.c_str(), format.c_str(), &value) != 1)
        return false;
    number = value;
    return true;
}

bool CodePageForName(const std::string& name, UINT& codePage)
{
    const auto& byName = Maps().byName;
    auto it = byName.find(name);
    if (it != byName.end()) {
        codePage = static_cast<UINT>(it->second);
        return true;
    }
    long number = 0;
    if (ScanNumberAfter(name, "windows-", number) || ScanNumberAfter(name, "x-windows-", number)) {
        codePage = static_cast<UINT>(number);
        return true;
    }
    return false;
}

std::u16string BytesToWide(UINT codePage, const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX))
        return std::u16string();
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0)
        return std::u16string();
    std::u16string wide(static_cast<size_t>(needed), u'\0');
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), needed);
    wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return wide;
}

std::string WideToBytes(UINT codePage, const std::u16string& text)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return std::string();
    const int length = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(needed), '\0');
    const int written = WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), needed,
                                            nullptr, nullptr);
    bytes.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return bytes;
}

} // namespace

Transcoder& Transcoder::operator=(const Transcoder&)
{
    return *this;
}

std::string Transcoder::DefaultChannelEncoding()
{
    return "utf-8";
}

std::string Transcoder::PlatformEncoding()
{
    const int codePage = static_cast<int>(GetACP());
    const auto& byCodePage = Maps().byCodePage;
    auto it = byCodePage.find(codePage);
    if (it != byCodePage.end())
        return it->second;
    char name[32];
    std::snprintf(name, sizeof name, "x-windows-%ld", static_cast<long>(codePage));
    return name;
}

std::string Transcoder::DefaultSystemEncoding()
{
    return PlatformEncoding();
}

bool Transcoder::IsValidEncoding(const std::string& name)
{
    UINT codePage = 0;
    return CodePageForName(name, codePage);
}

// An unknown name converts to nothing: guessing an encoding would silently corrupt text.
std::u16string Transcoder::EncodingToUTF16(const std::string& bytes, const std::string& name)
{
    UINT codePage = 0;
    if (!CodePageForName(name, codePage))
        return std::u16string();
    return BytesToWide(codePage, bytes);
}

std::string Transcoder::UTF16ToEncoding(const std::u16string& text, const std::string& name)
{
    UINT codePage = 0;
    if (!CodePageForName(name, codePage))
        return std::string();
    return WideToBytes(codePage, text);
}

std::string Transcoder::EncodingToUTF8(const std::string& bytes, const std::string& name)
{
    return UTF16ToUTF8(EncodingToUTF16(bytes, name));
}

std::string Transcoder::UTF8ToEncoding(const std::string& utf8, const std::string& name)
{
    return UTF16ToEncoding(UTF8ToUTF16(utf8), name);
}

std::u16string Transcoder::UTF8ToUTF16(const std::string& utf8)
{
    return BytesToWide(CP_UTF8, utf8);
}

std::string Transcoder::UTF16ToUTF8(const std::u16string& text)
{
    return WideToBytes(CP_UTF8, text);
}

std::u16string Transcoder::asUTF16(const std::string& utf8)
{
    return UTF8ToUTF16(utf8);
}

std::string Transcoder::asUTF8(const std::u16string& text)
{
    return UTF16ToUTF8(text);
}

std::string Transcoder::asFilesystemString(const std::u16string& text)
{
    return UTF16ToEncoding(text, DefaultSystemEncoding());
}

std::u16string Transcoder::filesytemToUTF16(const std::string& bytes)
{
    return EncodingToUTF16(bytes, DefaultSystemEncoding());
}

} // namespace VX
