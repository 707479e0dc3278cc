// Script values and native text: conversions both ways, and the rooted holder natives keep
// script values in.
#pragma once

#include "framework/CString.h"
#include "vxjs/Root.h"

#include <cstddef>
#include <string>

// Holds a script value rooted under a name while native code keeps it.
template <class T>
using JSRoot = vxjs::Root<T>;

// The value's string form (the engine's string conversion). Strings move in the engine, so
// the characters are always a copy; false (and an empty text) when the conversion fails.
bool JSValueToChars(JSContext* cx, JS::HandleValue v, std::u16string& out);
// The same; the text is emptied when the conversion fails.
void JSValueToCString(JSContext* cx, JS::HandleValue v, std::u16string& out);
// Copies a script string; a string longer than 2,147,483,646 units leaves the text alone.
void JSStringToCString(JS::HandleString s, std::u16string& out);
// New script strings holding a copy of the text (embedded zero units kept).
JSString* CStringToJSString(JSContext* cx, const std::u16string& text);
JSString* JSNewStringFromCString(const std::u16string& text);
JSString* CharsToJSString(const char16_t* chars, size_t length);
JSString* CharsZToJSString(const char16_t* text);
JS::Value NewScriptNumber(double d);

// The same with the framework's string.
bool JSValueToChars(JSContext* cx, JS::HandleValue v, CString& out);
void JSValueToCString(JSContext* cx, JS::HandleValue v, CString& out);
void JSStringToCString(JS::HandleString s, CString& out);
JSString* CStringToJSString(JSContext* cx, const CString& text);
JSString* JSNewStringFromCString(const CString& text);
