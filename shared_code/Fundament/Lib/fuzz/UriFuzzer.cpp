// Parses arbitrary bytes as URI text and runs every operation on the result, checking the
// properties that hold for any input.
#include "Fundament/Transcoder.h"
#include "Fundament/URI.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using VX::URI;

namespace {

void Fail(int line)
{
    std::fprintf(stderr, "property at line %d does not hold\n", line);
    std::abort();
}

#define Check(condition) ((condition) ? (void)0 : Fail(__LINE__))

std::string Raw(const URI& u)
{
    return u.ToString(false, false, false).str();
}

bool IsValidUtf8(const std::string& s)
{
    return VX::Transcoder::asUTF8(VX::Transcoder::asUTF16(s)) == s;
}

void Exercise(URI u, const std::string& other)
{
    (void)u.ToString(true, true, false);
    (void)u.ToStringUTF8();
    (void)u.ToStringUTF8Escaped();
    (void)u.ToEncodedString("windows-1252");
    (void)u.ToLocalPathWin();
    (void)u.ToLocalPathUnix();
    (void)u.ToLocalPathMac();
    (void)u.IsLocalhostURI();
    (void)u.GetFilename(true);
    (void)u.GetExtension(true);
    (void)u.GetLastPathComponent();
    (void)u.IsOfFileType(other);
    (void)u.IsUnderDirectory(other);
    std::map<std::string, std::string> map;
    u.GetQueryByMap(map);

    URI changed(u);
    changed.ChDir(other, false);
    changed = u;
    changed.ChDir(other, true);
    changed = u;
    changed.RemoveLastPathComponent();

    const URI second{URI::StringProxy(other)};
    const URI::RELATION ab = u.GetRelation(second, true);
    const URI::RELATION ba = second.GetRelation(u, true);
    Check((ab == URI::RELATION_CHILD) == (ba == URI::RELATION_PARENT));
    Check((ab == URI::RELATION_SAME) == (ba == URI::RELATION_SAME));
    (void)u.GetCommonParent(second, false);

    URI relative(u);
    if (relative.MakeRelativeURI(second, false)) {
        URI absolute(relative);
        absolute.MakeAbsoluteURI(second);
    }
    URI absolute(second);
    absolute.MakeAbsoluteURI(u);

    URI unknown;
    unknown.UnknownToURI(other, "http");
    URI encoded;
    encoded.FromEncodedString(other, "windows-1252");
    encoded.FromEncodedString(other, "shift_jis");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first zero byte, if any, separates the URI text from a second text used as a
    // reference, a path or another URI.
    const size_t split = input.find('\0');
    const std::string text = input.substr(0, split);
    const std::string other = split == std::string::npos ? std::string() : input.substr(split + 1);

    // Escaping is lossless.
    Check(URI::Unescape(URI::Escape(input)).str() == input);
    Check(URI::QueryUnescape(URI::QueryEscape(input)).str() == input);
    Check(URI::Unescape(URI::EscapeChars(input, other + "%")).str() == input);

    URI u{URI::StringProxy(text)};
    Exercise(u, other);

    // Escaping what needs it is idempotent.
    URI escaped(u);
    escaped.ForceEscape();
    const std::string once = Raw(escaped);
    escaped.ForceEscape();
    Check(Raw(escaped) == once);

    // Once escaped, a URI's text is a fixed point of parsing and composing. Left out are the
    // forms that the text cannot carry: bracketed hosts (a malformed address re-splits into
    // host and port differently) and an empty host before a path, other than in a file URI
    // ("x:/p" reads back as non-hierarchical, "x:////p" as a host).
    const std::string host = u.GetAuthority(true).str();
    const bool emptyHostForm = u.IsHierarchical() && u.IsAbsolute() && host.empty() &&
                               (!u.IsOfType("file") || u.getPath().rfind("//", 0) == 0);
    if (u.IsValidURI() && IsValidUtf8(text) && host.find_first_of("[]") == std::string::npos &&
        !emptyHostForm) {
        URI again{URI::StringProxy(once)};
        again.ForceEscape();
        Check(Raw(again) == once);
    }

    // Setters and getters round-trip.
    URI built("http://h/");
    built.SetPath(other);
    Check(built.GetPath().str() == other);
    built.SetFragment(other);
    Check(built.GetFragment().str() == other);
    built.SetQuery(other, true);
    Check(built.GetQuery(true).str() == other);
    built.SetUsername(other);
    Check(built.GetUsername().str() == other);

    std::map<std::string, std::string> map{{text, other}, {other, text}};
    built.SetQueryByMap(map);
    std::map<std::string, std::string> back;
    built.GetQueryByMap(back);
    Check(back == map);

    URI local;
    local.LocalPathToURIWin(text);
    (void)local.ToLocalPathWin();
    local.LocalPathToURIUnix(text);
    if (IsValidUtf8(text) && !text.empty() && text[0] == '/')
        Check(local.ToLocalPathUnix().str() == text);
    local.LocalPathToURIMac(text);
    (void)local.ToLocalPathMac();

    if (IsValidUtf8(input))
        Check(VX::Transcoder::asUTF8(VX::Transcoder::asUTF16(input)) == input);
    (void)VX::Transcoder::EncodingToUTF16(input, other);
    (void)VX::Transcoder::UTF8ToEncoding(input, "shift_jis");
    return 0;
}
