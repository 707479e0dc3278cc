// Script values: strings (UTF-16 both ways), numbers, objects and arrays.
//
// Text never stays inside the engine's strings: strings move and may be stored one byte
// per unit, so every read copies into host memory.
#pragma once

#include "vxjs/Engine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxjs {

// New script strings; the text is copied with its length (embedded zero units kept).
// Null (with an exception pending) when the engine cannot allocate.
JSString* NewString(JSContext* cx, std::u16string_view text);
JSString* NewStringUtf8(JSContext* cx, std::string_view text);
bool NewStringValue(JSContext* cx, std::u16string_view text, JS::MutableHandleValue out);

// Copies a string's units.
bool CopyString(JSContext* cx, JS::HandleString s, std::u16string& out);
// The engine's string conversion of any value (may run script: toString, valueOf).
// False with the exception pending when the conversion throws.
bool ToText(JSContext* cx, JS::HandleValue v, std::u16string& out);
bool ToUtf8(JSContext* cx, JS::HandleValue v, std::string& out);

// The platform's UTF-8 conversions (wcrt), for code that speaks only to the engine layer.
std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);

// The object's class name ("Array", "Function", "Window", a host class's own name).
const char* ClassName(JSObject* obj);

// Arrays.
JSObject* NewArray(JSContext* cx, size_t length);
JSObject* NewArray(JSContext* cx, const std::vector<std::u16string>& items);
JSObject* NewArray(JSContext* cx, const std::vector<int32_t>& items);
bool IsArray(JSContext* cx, JS::HandleObject obj);
// The length property, only when it is a non-negative integer value.
bool ArrayLength(JSContext* cx, JS::HandleObject obj, uint32_t& length);
bool GetElement(JSContext* cx, JS::HandleObject obj, uint32_t index, JS::MutableHandleValue out);
bool SetElement(JSContext* cx, JS::HandleObject obj, uint32_t index, JS::HandleValue v);
// Appends at the index equal to the array's length.
bool AppendElement(JSContext* cx, JS::HandleObject array, JS::HandleValue v);

// Properties by UTF-16 name.
bool GetProperty(JSContext* cx, JS::HandleObject obj, std::u16string_view name,
                 JS::MutableHandleValue out);
bool SetProperty(JSContext* cx, JS::HandleObject obj, std::u16string_view name, JS::HandleValue v);

// A plain object (prototype Object.prototype).
JSObject* NewPlainObject(JSContext* cx);

}  // namespace vxjs
