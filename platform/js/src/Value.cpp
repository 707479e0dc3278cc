#include "vxjs/Value.h"

#include "base/WideCrt.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <mozilla/Range.h>

namespace vxjs {

std::string Utf16ToUtf8(std::u16string_view s) { return wcrt::Utf16ToUtf8(s); }

std::u16string Utf8ToUtf16(std::string_view s) { return wcrt::Utf8ToUtf16(s); }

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
