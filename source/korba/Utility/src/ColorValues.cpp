#include "Utility/ColorValues.h"

#include "Utility/TextHelpers.h"
#include "base/WideCrt.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t Sys(int index) { return uint32_t(index + 1) << 24; }

const NamedColor kNamedColors[kNamedColorCount] = {
    {u"activeborder", Sys(10)},        {u"activecaption", Sys(2)},
    {u"aliceblue", 0xF0F8FF},          {u"antiquewhite", 0xFAEBD7},
    {u"appworkspace", Sys(12)},        {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},         {u"azure", 0xF0FFFF},
    {u"background", Sys(1)},           {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},             {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD},     {u"blue", 0x0000FF},
    {u"blueviolet", 0x8A2BE2},         {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887},          {u"buttonface", Sys(15)},
    {u"buttonhighlight", Sys(20)},     {u"buttonshadow", Sys(16)},
    {u"buttontext", Sys(18)},          {u"cadetblue", 0x5F9EA0},
    {u"captiontext", Sys(9)},          {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},          {u"coral", 0xFF7F50},
    {u"cornflowerblue", 0x6495ED},     {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},            {u"cyan", 0x00FFFF},
    {u"darkblue", 0x00008B},           {u"darkcyan", 0x008B8B},
    {u"darkgoldenrod", 0xB8860B},      {u"darkgray", 0xA9A9A9},
    {u"darkgreen", 0x006400},          {u"darkkhaki", 0xBDB76B},
    {u"darkmagenta", 0x8B008B},        {u"darkolivegreen", 0x556B2F},
    {u"darkorange", 0xFF8C00},         {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000},            {u"darksalmon", 0xE9967A},
    {u"darkseagreen", 0x8FBC8F},       {u"darkslateblue", 0x483D8B},
    {u"darkslategray", 0x2F4F4F},      {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3},         {u"deeppink", 0xFF1493},
    {u"deepskyblue", 0x00BFFF},        {u"dimgray", 0x696969},
    {u"dodgerblue", 0x1E90FF},         {u"firebrick", 0xB22222},
    {u"floralwhite", 0xFFFAF0},        {u"forestgreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},            {u"gainsboro", 0xDCDCDC},
    {u"ghostwhite", 0xF8F8FF},         {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},          {u"gray", 0x808080},
    {u"graytext", Sys(17)},            {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F},        {u"highlight", Sys(13)},
    {u"highlighttext", Sys(14)},       {u"honeydew", 0xF0FFF0},
    {u"hotpink", 0xFF69B4},            {u"inactiveborder", Sys(11)},
    {u"inactivecaption", Sys(3)},      {u"inactivecaptiontext", Sys(19)},
    {u"indianred", 0xCD5C5C},          {u"indigo", 0x4B0082},
    {u"infobackground", Sys(24)},      {u"infotext", Sys(23)},
    {u"ivory", 0xFFFFF0},              {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},           {u"lavenderblush", 0xFFF0F5},
    {u"lawngreen", 0x7CFC00},          {u"lemonchiffon", 0xFFFACD},
    {u"lightblue", 0xADD8E6},          {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF},          {u"lightgoldenrodyellow", 0xFAFAD2},
    {u"lightgreen", 0x90EE90},         {u"lightgrey", 0xD3D3D3},
    {u"lightpink", 0xFFB6C1},          {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA},      {u"lightskyblue", 0x87CEFA},
    {u"lightslategray", 0x778899},     {u"lightsteelblue", 0xB0C4DE},
    {u"lightyellow", 0xFFFFE0},        {u"lime", 0x00FF00},
    {u"limegreen", 0x32CD32},          {u"linen", 0xFAF0E6},
    {u"magenta", 0xFF00FF},            {u"maroon", 0x800000},
    {u"mediumaquamarine", 0x66CDAA},   {u"mediumblue", 0x0000CD},
    {u"mediumorchid", 0xBA55D3},       {u"mediumpurple", 0x9370DB},
    {u"mediumseagreen", 0x3CB371},     {u"mediumslateblue", 0x7B68EE},
    {u"mediumspringgreen", 0x00FA9A},  {u"mediumturquoise", 0x48D1CC},
    {u"mediumvioletred", 0xC71585},    {u"menu", Sys(4)},
    {u"menutext", Sys(7)},             {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA},          {u"mistyrose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},           {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080},               {u"oldlace", 0xFDF5E6},
    {u"olive", 0x808000},              {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500},             {u"orangered", 0xFF4500},
    {u"orchid", 0xDA70D6},             {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98},          {u"paleturquoise", 0xAFEEEE},
    {u"palevioletred", 0xDB7093},      {u"papayawhip", 0xFFEFD5},
    {u"peachpuff", 0xFFDAB9},          {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},               {u"plum", 0xDDA0DD},
    {u"powderblue", 0xB0E0E6},         {u"purple", 0x800080},
    {u"red", 0xFF0000},                {u"rosybrown", 0xBC8F8F},
    {u"royalblue", 0x4169E1},          {u"saddlebrown", 0x8B4513},
    {u"salmon", 0xFA8072},             {u"sandybrown", 0xF4A460},
    {u"scrollbar", Sys(0)},            {u"seagreen", 0x2E8B57},
    {u"seashell", 0xFFF5EE},           {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},             {u"skyblue", 0x87CEEB},
    {u"slateblue", 0x6A5ACD},          {u"slategray", 0x708090},
    {u"snow", 0xFFFAFA},               {u"springgreen", 0x00FF7F},
    {u"steelblue", 0x4682B4},          {u"tan", 0xD2B48C},
    {u"teal", 0x008080},               {u"thistle", 0xD8BFD8},
    {u"threeddarkshadow", Sys(21)},    {u"threedface", Sys(15)},
    {u"threedhighlight", Sys(20)},     {u"threedlightshadow", Sys(22)},
    {u"threedshadow", Sys(16)},        {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},          {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},              {u"white", 0xFFFFFF},
    {u"whitesmoke", 0xF5F5F5},         {u"window", Sys(5)},
    {u"windowframe", Sys(6)},          {u"windowtext", Sys(8)},
    {u"yellow", 0xFFFF00},             {u"yellowgreen", 0x9ACD32},
};

constexpr uint32_t Ref(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The platform's classic defaults, used headless and until the desktop installs its palette.
const SystemColorTable kDefaultSystemColors = {
    Ref(200, 200, 200), Ref(0, 0, 0),       Ref(153, 180, 209), Ref(191, 205, 219),
    Ref(240, 240, 240), Ref(255, 255, 255), Ref(100, 100, 100), Ref(0, 0, 0),
    Ref(0, 0, 0),       Ref(0, 0, 0),       Ref(180, 180, 180), Ref(244, 247, 252),
    Ref(171, 171, 171), Ref(0, 120, 215),   Ref(255, 255, 255), Ref(240, 240, 240),
    Ref(160, 160, 160), Ref(109, 109, 109), Ref(0, 0, 0),       Ref(0, 0, 0),
    Ref(255, 255, 255), Ref(105, 105, 105), Ref(227, 227, 227), Ref(0, 0, 0),
    Ref(255, 255, 225), Ref(0, 0, 0),       Ref(0, 102, 204),   Ref(185, 209, 234),
    Ref(215, 228, 242), Ref(0, 120, 215),   Ref(240, 240, 240),
};

const SystemColorTable* g_systemColors = nullptr;

bool StartsWith(const char16_t* text, const char16_t* prefix)
{
    while (*prefix) {
        if (*text++ != *prefix++)
            return false;
    }
    return true;
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

bool EndsWithPercent(const CString& token)
{
    return !token.IsEmpty() && token[token.GetLength() - 1] == u'%';
}

CString WithoutPercent(const CString& token)
{
    return EndsWithPercent(token) ? token.Left(token.GetLength() - 1) : token;
}

int ReadInt(const CString& token) { return wcrt::wcstol16(token.GetString(), nullptr, 10); }
double ReadDouble(const CString& token) { return wcrt::wcstod16(token.GetString(), nullptr); }

// The rgb()/rgba() argument tokens: text after the last '(' split at ',' and ')', empty
// pieces skipped, each trimmed. False when the '(' does not follow "rgb" or "rgba".
bool RgbTokens(const char16_t* text, CStringArray& tokens, bool& isRgba)
{
    CString s(text);
    int open = s.ReverseFind(u'(');
    if (open == 3) {
        isRgba = false;
    } else if (open == 4 && s[3] == u'a') {
        isRgba = true;
    } else {
        return false;
    }
    CString inner = s.Mid(open + 1);
    inner.Trim();
    CString piece;
    for (int i = 0; i <= inner.GetLength(); ++i) {
        char16_t c = i < inner.GetLength() ? inner[i] : u',';
        if (c == u',' || c == u')') {
            if (!piece.IsEmpty()) {
                piece.Trim();
                tokens.Add(piece);
            }
            piece.Empty();
        } else {
            piece += c;
        }
    }
    return true;
}

// The hsl()/hsla() argument pieces after the first '('; false when the '(' does not follow
// "hsl" or "hsla" or the count does not fit the function name.
bool HslTokens(const char16_t* text, CStringArray& pieces, bool& isHsla)
{
    CString s(text);
    int open = s.Find(u'(');
    if (open == 3) {
        isHsla = false;
    } else if (open == 4 && s[3] == u'a') {
        isHsla = true;
    } else {
        return false;
    }
    CString inner = s.Mid(open + 1);
    inner.Trim();
    SplitCommaList(inner, pieces);
    const int count = static_cast<int>(pieces.GetSize());
    if (isHsla ? (count < 3 || count > 4) : count != 3)
        return false;
    for (int i = 0; i < count; ++i) {
        CString piece = pieces[i];
        piece.Trim();
        if (i == 2 || i == count - 1) {
            piece.Remove(u')');
            piece.Trim();
        }
        pieces[i] = piece;
    }
    return true;
}

// Hue, saturation and lightness from the first three pieces, each from 0 to 1.
bool ReadHsl(const CStringArray& pieces, double& h, double& s, double& l)
{
    const CString& hue = pieces[0];
    const CString& sat = pieces[1];
    const CString& light = pieces[2];
    if (hue.IsEmpty() || EndsWithPercent(hue) || !EndsWithPercent(sat) || !EndsWithPercent(light))
        return false;
    h = ReadDouble(hue);
    if (!std::isfinite(h))
        return false;
    // Bring the hue into [0, 360): 360 degrees is red again, as 0 is.
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360.0;
    h /= 360.0;
    s = std::min(ReadDouble(WithoutPercent(sat)) / 100.0, 1.0);
    l = std::min(ReadDouble(WithoutPercent(light)) / 100.0, 1.0);
    return true;
}

BYTE ToByte(double channel)
{
    double v = std::floor(channel * 255.0 + 0.5);
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    return static_cast<BYTE>(v);
}

void ParseRgbBytes(const char16_t* text, ColorBytes& out)
{
    CStringArray tokens;
    bool isRgba = false;
    if (!RgbTokens(text, tokens, isRgba) || tokens.GetSize() < 3)
        return;
    const bool percent = EndsWithPercent(tokens[0]);
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const CString& token = tokens[i];
        if (token.IsEmpty() || EndsWithPercent(token) != percent)
            return;
        // Out-of-range numbers keep their low eight bits; the product is taken wide so that a
        // huge percentage cannot overflow on the way.
        long long value = ReadInt(WithoutPercent(token));
        if (percent)
            value = value * 255 / 100;
        channels[i] = static_cast<int>(value & 0xFF);
    }
    out.Set(BYTE(channels[0]), BYTE(channels[1]), BYTE(channels[2]));
}

void ParseHslBytes(const char16_t* text, ColorBytes& out)
{
    CStringArray pieces;
    bool isHsla = false;
    double h, s, l;
    if (!HslTokens(text, pieces, isHsla) || !ReadHsl(pieces, h, s, l))
        return;
    double r, g, b;
    HSLToRGB(h, s, l, r, g, b);
    out.Set(ToByte(r), ToByte(g), ToByte(b));
}

float Clamp01(double v) { return static_cast<float>(v < 0 ? 0 : v > 1 ? 1 : v); }

bool ParseHslFloat(const char16_t* text, nvqui::drawbot::ColorRGBA& out)
{
    CStringArray pieces;
    bool isHsla = false;
    double h, s, l;
    if (!HslTokens(text, pieces, isHsla) || !ReadHsl(pieces, h, s, l))
        return false;
    double alpha = 1.0;
    if (pieces.GetSize() == 4) {
        if (pieces[3].IsEmpty() || EndsWithPercent(pieces[3]))
            return false;
        alpha = ReadDouble(pieces[3]);
    }
    double r, g, b;
    HSLToRGB(h, s, l, r, g, b);
    out.red = static_cast<float>(r);
    out.green = static_cast<float>(g);
    out.blue = static_cast<float>(b);
    out.alpha = Clamp01(alpha);
    return true;
}

bool ParseRgbFloat(const char16_t* text, nvqui::drawbot::ColorRGBA& out)
{
    CStringArray tokens;
    bool isRgba = false;
    if (!RgbTokens(text, tokens, isRgba))
        return false;
    const int count = static_cast<int>(tokens.GetSize());
    if (isRgba ? (count < 3 || count > 4) : count != 3)
        return false;
    const bool percent = EndsWithPercent(tokens[0]);
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        const CString& token = tokens[i];
        if (token.IsEmpty() || EndsWithPercent(token) != percent)
            return false;
        int value = ReadInt(WithoutPercent(token)) & 0xFF;
        channels[i] = Clamp01(percent ? value / 100.0 : value / 255.0);
    }
    double alpha = 1.0;
    if (count == 4) {
        CString token = tokens[3];
        if (token.IsEmpty() || (EndsWithPercent(token) && !percent))
            return false;
        alpha = ReadDouble(WithoutPercent(token));
    }
    out.red = channels[0];
    out.green = channels[1];
    out.blue = channels[2];
    out.alpha = Clamp01(alpha);
    return true;
}

CString FormatColor(int r, int g, int b, bool hasAlpha, float alpha, int notation)
{
    CString out;
    auto pct = [](int c) { return c * 100 / 255; };
    auto hsl = [&](int& hue, int& sat, int& light) {
        double h, s, l;
        RGBToHSL(r / 255.0, g / 255.0, b / 255.0, h, s, l);
        hue = static_cast<int>(std::floor(h * 360 + 0.5));
        sat = static_cast<int>(std::floor(s * 100 + 0.5));
        light = static_cast<int>(std::floor(l * 100 + 0.5));
    };
    const double a = alpha;
    switch (notation) {
    case kColorHexShort:
        if ((r >> 4) == (r & 15) && (g >> 4) == (g & 15) && (b >> 4) == (b & 15))
            out.Format(u"#%01X%01X%01X", r & 15, g & 15, b & 15);
        else
            out.Format(u"#%02X%02X%02X", r, g, b);
        break;
    case kColorRgb:
        out.Format(u"rgb(%d,%d,%d)", r, g, b);
        break;
    case kColorRgba:
        if (hasAlpha)
            out.Format(u"rgba(%d,%d,%d,%.2f)", r, g, b, a);
        else
            out.Format(u"rgba(%d,%d,%d,1)", r, g, b);
        break;
    case kColorHsl:
    case kColorHsla: {
        int hue, sat, light;
        hsl(hue, sat, light);
        if (notation == kColorHsl)
            out.Format(u"hsl(%d,%d%%,%d%%)", hue, sat, light);
        else if (hasAlpha)
            out.Format(u"hsla(%d,%d%%,%d%%,%.2f)", hue, sat, light, a);
        else
            out.Format(u"hsla(%d,%d%%,%d%%,1)", hue, sat, light);
        break;
    }
    case kColorRgbPercent:
        out.Format(u"rgb(%d%%,%d%%,%d%%)", pct(r), pct(g), pct(b));
        break;
    case kColorRgbaPercent:
        if (hasAlpha)
            out.Format(u"rgba(%d%%,%d%%,%d%%,%.2f)", pct(r), pct(g), pct(b), a);
        else
            out.Format(u"rgba(%d%%,%d%%,%d%%,1)", pct(r), pct(g), pct(b));
        break;
    default:
        out.Format(u"#%02X%02X%02X", r, g, b);
        break;
    }
    return out;
}

} // namespace

const NamedColor* GetNamedColorTable() { return kNamedColors; }

const SystemColorTable& GetDefaultSystemColorTable() { return kDefaultSystemColors; }

void SetSystemColorTable(const SystemColorTable* table) { g_systemColors = table; }

uint32_t GetSystemColor(int index)
{
    if (index < 0 || index >= kSystemColorCount)
        return 0;
    return (g_systemColors ? *g_systemColors : kDefaultSystemColors)[index];
}

void HSLToRGB(double h, double s, double l, double& r, double& g, double& b)
{
    const double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
    r = g = b = l;
    if (m2 <= 0)
        return;
    const double m1 = 2 * l - m2;
    const double v = m2 - m1;
    const double sixth = 6 * h;
    const double k = std::floor(sixth);
    const double f = sixth - k;
    switch (static_cast<int>(k)) {
    case 0: r = m2; g = m1 + v * f; b = m1; break;
    case 1: r = m2 - v * f; g = m2; b = m1; break;
    case 2: r = m1; g = m2; b = m1 + v * f; break;
    case 3: r = m1; g = m2 - v * f; b = m2; break;
    case 4: r = m1 + v * f; g = m1; b = m2; break;
    case 5: r = m2; g = m1; b = m2 - v * f; break;
    default: break;
    }
}

void RGBToHSL(double r, double g, double b, double& h, double& s, double& l)
{
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    l = (max + min) / 2;
    const double d = max - min;
    if (d <= 0) {
        h = s = 0;
        return;
    }
    s = l < 0.5 ? d / (2 * l) : d / (2 - 2 * l);
    if (r == max && g != max)
        h = (g - b) / d;
    else if (g == max && b != max)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h /= 6;
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
}

void LookupNamedColor(const char16_t* text, ColorBytes& out)
{
    out.Clear();
    if (!text || !*text || *text == u'#')
        return;
    const std::u16string key = wcrt::ToLower(text);
    int lo = 0, hi = kNamedColorCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int cmp = key.compare(kNamedColors[mid].name);
        if (cmp == 0) {
            uint32_t value = kNamedColors[mid].value;
            if (value >> 24) {
                const uint32_t ref = GetSystemColor(int(value >> 24) - 1);
                out.Set(BYTE(ref), BYTE(ref >> 8), BYTE(ref >> 16));
            } else {
                out.Set(BYTE(value >> 16), BYTE(value >> 8), BYTE(value));
            }
            return;
        }
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
}

void ParseColorString(const char16_t* text, ColorBytes& out)
{
    out.Clear();
    if (!text || !*text)
        return;
    if (StartsWith(text, u"hsl")) {
        ParseHslBytes(text, out);
        return;
    }
    if (StartsWith(text, u"rgb")) {
        ParseRgbBytes(text, out);
        return;
    }
    LookupNamedColor(text, out);
    if (out.IsSet() || *text != u'#')
        return;
    const char16_t* digits = text + (text[1] == u'#' ? 2 : 1);
    const size_t count = wcrt::wcslen16(digits);
    for (size_t i = 0; i < count; ++i) {
        if (!IsHexDigit(digits[i]))
            return;
    }
    if (count == 3) {
        out.Set(BYTE(HexValue(digits[0]) * 17), BYTE(HexValue(digits[1]) * 17),
                BYTE(HexValue(digits[2]) * 17));
        return;
    }
    BYTE channels[3] = {0, 0, 0};
    const size_t used = std::min<size_t>(count, 6);
    for (size_t i = 0; i < used; i += 2) {
        int value = HexValue(digits[i]);
        if (i + 1 < used)
            value = value * 16 + HexValue(digits[i + 1]);
        channels[i / 2] = BYTE(value);
    }
    out.Set(channels[0], channels[1], channels[2]);
}

bool ParseColorToRGBA(const char16_t* text, nvqui::drawbot::ColorRGBA& out)
{
    out = nvqui::drawbot::ColorRGBA{};
    if (!text || !*text)
        return false;
    bool ok;
    if (StartsWith(text, u"hsl"))
        ok = ParseHslFloat(text, out);
    else if (StartsWith(text, u"rgb"))
        ok = ParseRgbFloat(text, out);
    else {
        ColorBytes bytes;
        ParseColorString(text, bytes);
        if (!bytes.IsSet())
            return wcrt::wcsicmp16(text, u"transparent") == 0;
        out.red = bytes.red / 255.0f;
        out.green = bytes.green / 255.0f;
        out.blue = bytes.blue / 255.0f;
        out.alpha = 1.0f;
        return true;
    }
    if (!ok)
        out = nvqui::drawbot::ColorRGBA{};
    return ok;
}

void GetColorNotation(const char16_t* text, int& notation, float& alpha)
{
    notation = kColorOther;
    alpha = 1.0f;
    if (!text || !*text)
        return;
    CString s(text);
    const bool hasPercent = s.Find(u'%') >= 0;
    const bool rgba = StartsWith(text, u"rgba");
    if (rgba || StartsWith(text, u"hsla")) {
        notation = rgba ? (hasPercent ? kColorRgbaPercent : kColorRgba) : kColorHsla;
        const int comma = s.ReverseFind(u',');
        if (comma >= 0) {
            CString last = s.Mid(comma + 1);
            last.Trim();
            last.TrimRight(u")");
            last.Trim();
            if (!last.IsEmpty())
                alpha = static_cast<float>(ReadDouble(last));
        }
    } else if (StartsWith(text, u"rgb")) {
        notation = hasPercent ? kColorRgbPercent : kColorRgb;
    } else if (StartsWith(text, u"hsl")) {
        notation = kColorHsl;
    } else if (*text == u'#') {
        notation = s.GetLength() < 5 ? kColorHexShort : kColorHexLong;
    }
}

void ColorBytes::FormatColorValue(CString& out, int notation) const
{
    out = FormatColor(red, green, blue, false, 1.0f, notation);
}

void FormatColorOrEmpty(const ColorBytes& color, CString& out, int notation)
{
    if (color.IsSet())
        color.FormatColorValue(out, notation);
    else
        out.Empty();
}

CString ColorToTextOrEmpty(const ColorBytes& color, int notation)
{
    CString out;
    FormatColorOrEmpty(color, out, notation);
    return out;
}

CString FormatColorWithAlpha(int red, int green, int blue, float alpha, int notation)
{
    return FormatColor(red, green, blue, true, alpha, notation);
}

bool IsHexColorText(const char16_t* text, int& hashCount)
{
    hashCount = 0;
    if (!text)
        return false;
    CString s(text);
    s.Trim();
    int i = 0;
    while (i < s.GetLength() && i < 2 && s[i] == u'#')
        ++i;
    if (i == 0)
        return false;
    const int digits = s.GetLength() - i;
    if (digits < 1 || digits > 6)
        return false;
    for (int k = i; k < s.GetLength(); ++k) {
        if (!IsHexDigit(s[k]))
            return false;
    }
    hashCount = i;
    return true;
}
