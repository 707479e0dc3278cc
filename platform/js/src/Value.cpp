#include "vxjs/Value.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <mozilla/Range.h>

namespace vxjs {

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c;
    size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    else { out += u'\xFFFD'; ++i; continue; }
    if (i + n > s.size()) { out += u'\xFFFD'; break; }
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok) { out += u'\xFFFD'; ++i; continue; }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

JSString* NewString(JSContext* cx, std::u16string_view text) {
  Boundary(cx);
  if (text.empty()) return JS_GetEmptyString(cx);
  return JS_NewUCStringCopyN(cx, text.data(), text.size());
}

JSString* NewStringUtf8(JSContext* cx, std::string_view text) {
  return NewString(cx, Utf8ToUtf16(text));
}

bool NewStringValue(JSContext* cx, std::u16string_view text, JS::MutableHandleValue out) {
  JSString* s = NewString(cx, text);
  if (!s) return false;
  out.setString(s);
  return true;
}

bool CopyString(JSContext* cx, JS::HandleString s, std::u16string& out) {
  size_t len = JS_GetStringLength(s);
  std::u16string buf(len, u'\0');
  if (len && !JS_CopyStringChars(cx, mozilla::Range<char16_t>(buf.data(), len), s)) return false;
  out = std::move(buf);
  return true;
}

bool ToText(JSContext* cx, JS::HandleValue v, std::u16string& out) {
  JS::RootedString s(cx, v.isString() ? v.toString() : JS::ToString(cx, v));
  if (!s) return false;
  Boundary(cx);
  return CopyString(cx, s, out);
}

bool ToUtf8(JSContext* cx, JS::HandleValue v, std::string& out) {
  std::u16string t;
  if (!ToText(cx, v, t)) return false;
  out = Utf16ToUtf8(t);
  return true;
}

const char* ClassName(JSObject* obj) {
  if (!obj) return "";
  return JS::GetClass(obj)->name;
}

JSObject* NewArray(JSContext* cx, size_t length) {
  Boundary(cx);
  return JS::NewArrayObject(cx, length);
}

JSObject* NewArray(JSContext* cx, const std::vector<std::u16string>& items) {
  JS::RootedObject a(cx, NewArray(cx, items.size()));
  if (!a) return nullptr;
  JS::RootedValue v(cx);
  for (size_t i = 0; i < items.size(); ++i) {
    if (!NewStringValue(cx, items[i], &v) || !JS_SetElement(cx, a, uint32_t(i), v)) return nullptr;
  }
  return a;
}

JSObject* NewArray(JSContext* cx, const std::vector<int32_t>& items) {
  JS::RootedObject a(cx, NewArray(cx, items.size()));
  if (!a) return nullptr;
  for (size_t i = 0; i < items.size(); ++i)
    if (!JS_SetElement(cx, a, uint32_t(i), items[i])) return nullptr;
  return a;
}

bool IsArray(JSContext* cx, JS::HandleObject obj) {
  bool is = false;
  return obj && JS::IsArrayObject(cx, obj, &is) && is;
}

bool ArrayLength(JSContext* cx, JS::HandleObject obj, uint32_t& length) {
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, obj, "length", &v)) return false;
  if (v.isInt32() && v.toInt32() >= 0) {
    length = uint32_t(v.toInt32());
    return true;
  }
  // Lengths beyond the integer range are stored as doubles holding whole numbers.
  if (v.isDouble()) {
    double d = v.toDouble();
    if (d >= 0 && d <= 4294967295.0 && d == static_cast<double>(static_cast<uint32_t>(d))) {
      length = static_cast<uint32_t>(d);
      return true;
    }
  }
  return false;
}

bool GetElement(JSContext* cx, JS::HandleObject obj, uint32_t index, JS::MutableHandleValue out) {
  Boundary(cx);
  return JS_GetElement(cx, obj, index, out);
}

bool SetElement(JSContext* cx, JS::HandleObject obj, uint32_t index, JS::HandleValue v) {
  Boundary(cx);
  return JS_SetElement(cx, obj, index, v);
}

bool AppendElement(JSContext* cx, JS::HandleObject array, JS::HandleValue v) {
  uint32_t len = 0;
  if (!JS::GetArrayLength(cx, array, &len)) return false;
  return SetElement(cx, array, len, v);
}

bool GetProperty(JSContext* cx, JS::HandleObject obj, std::u16string_view name,
                 JS::MutableHandleValue out) {
  Boundary(cx);
  return JS_GetUCProperty(cx, obj, name.data(), name.size(), out);
}

bool SetProperty(JSContext* cx, JS::HandleObject obj, std::u16string_view name, JS::HandleValue v) {
  Boundary(cx);
  return JS_SetUCProperty(cx, obj, name.data(), name.size(), v);
}

JSObject* NewPlainObject(JSContext* cx) {
  Boundary(cx);
  return JS_NewPlainObject(cx);
}

}  // namespace vxjs
