#include "Interp/ConvertJSArgs.h"

#include "Interp/ScriptErrors.h"
#include "Interp/ScriptStrings.h"
#include "vxjs/Value.h"

#include <js/Conversions.h>

#include <cmath>
#include <limits>

namespace {
ScriptNodeResolver gResolver = nullptr;

Run* NodeOf(JSContext* cx, JS::HandleValue v) {
  if (!v.isObject() || !gResolver) return nullptr;
  JS::RootedObject obj(cx, &v.toObject());
  return gResolver(cx, obj);
}

int32_t RoundToInt(double x) {
  if (std::isnan(x)) return std::numeric_limits<int32_t>::min();
  double r = std::floor(x + 0.5);
  if (r < -2147483648.0 || r > 2147483647.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

bool Fail3049(JSContext* cx, const char16_t* name, unsigned argNumber) {
  // A conversion that threw leaves its own exception; the host's message replaces it.
  JS_ClearPendingException(cx);
  JSReportErrorFormat(cx, LoadScriptString(ScriptStrings::kBadArgument).c_str(), name,
                      int(argNumber));
  return false;
}

// Elements of an array argument, by the letter's rules. False without a message ends the
// conversion (an element of the wrong type, or an unreadable length).
bool ConvertArray(JSContext* cx, JS::HandleValue arg, const jsargs::Conversion& c,
                  const jsargs::Slot& slot, const char16_t* name, unsigned argNumber) {
  if (!arg.isObject()) return Fail3049(cx, name, argNumber);
  JS::RootedObject arr(cx, &arg.toObject());
  if (!vxjs::IsArray(cx, arr)) return Fail3049(cx, name, argNumber);
  JS::RootedValue len(cx);
  if (!JS_GetProperty(cx, arr, "length", &len) || !len.isInt32()) {
    JS_ClearPendingException(cx);
    return false;
  }
  JS::RootedValue el(cx);
  for (int32_t i = 0; i < len.toInt32(); ++i) {
    if (!vxjs::GetElement(cx, arr, uint32_t(i), &el)) {
      JS_ClearPendingException(cx);
      continue;
    }
    switch (c.letter) {
      case u'd':
        if (!el.isInt32()) return false;
        if (slot.kind == jsargs::Out::FwIntList) static_cast<CArray<int, int>*>(slot.p)->Add(el.toInt32());
        else static_cast<std::vector<int32_t>*>(slot.p)->push_back(el.toInt32());
        break;
      case u'f':
        if (!el.isNumber()) return false;
        static_cast<std::vector<double>*>(slot.p)->push_back(el.toNumber());
        break;
      case u'S': {
        std::u16string text;
        if (!vxjs::ToText(cx, el, text)) {
          JS_ClearPendingException(cx);
          continue;
        }
        if (slot.kind == jsargs::Out::FwTextList)
          static_cast<CStringArray*>(slot.p)->Add(CString(text.data(), int(text.size())));
        else
          static_cast<std::vector<std::u16string>*>(slot.p)->push_back(std::move(text));
        break;
      }
    }
  }
  return true;
}

}  // namespace

void SetScriptNodeResolver(ScriptNodeResolver resolver) { gResolver = resolver; }

namespace jsargs {

bool Convert(JSContext* cx, unsigned argc, JS::Value* argv, const char16_t* name,
             const char16_t* format, const Slot* slots, size_t count) {
  size_t i = 0, next = 0;
  unsigned argIndex = 0;
  for (;;) {
    Conversion c;
    i = NextConversion(format, i, c);
    if (!c.letter) return true;
    const Slot* slot = nullptr;
    if (WritesOutput(c.letter)) {
      if (next >= count) return true;  // the compile-time check makes this unreachable
      slot = &slots[next++];
    }
    if (argIndex >= argc) {
      if (c.optional) continue;
      JSReportErrorFormat(cx, LoadScriptString(ScriptStrings::kMissingArgument).c_str(), name);
      return false;
    }
    unsigned argNumber = argIndex + 1;
    JS::HandleValue arg = JS::HandleValue::fromMarkedLocation(&argv[argIndex++]);
    vxjs::Boundary(cx);
    if (!slot) continue;
    switch (c.letter) {
      case u'B': {
        bool b = JS::ToBoolean(arg);
        if (slot->kind == Out::Bool) *static_cast<bool*>(slot->p) = b;
        else *static_cast<int32_t*>(slot->p) = b ? 1 : 0;
        break;
      }
      case u'd':
        if (c.array) {
          if (!ConvertArray(cx, arg, c, *slot, name, argNumber)) return false;
        } else if (arg.isInt32()) {
          *static_cast<int32_t*>(slot->p) = arg.toInt32();
        } else {
          double x;
          if (!JS::ToNumber(cx, arg, &x)) return Fail3049(cx, name, argNumber);
          *static_cast<int32_t*>(slot->p) = RoundToInt(x);
        }
        break;
      case u'f':
        if (c.array) {
          if (!ConvertArray(cx, arg, c, *slot, name, argNumber)) return false;
        } else {
          double x;
          if (!JS::ToNumber(cx, arg, &x)) return Fail3049(cx, name, argNumber);
          *static_cast<double*>(slot->p) = x;
        }
        break;
      case u'S':
        if (c.nullOk && arg.isNull()) break;
        if (c.array) {
          if (!ConvertArray(cx, arg, c, *slot, name, argNumber)) return false;
        } else {
          std::u16string text;
          if (!vxjs::ToText(cx, arg, text)) return Fail3049(cx, name, argNumber);
          if (slot->kind == Out::FwText)
            *static_cast<CString*>(slot->p) = CString(text.data(), int(text.size()));
          else
            *static_cast<std::u16string*>(slot->p) = std::move(text);
        }
        break;
      case u'N':
        *static_cast<Run**>(slot->p) = NodeOf(cx, arg);
        break;
      case u'R': {
        Run* node = NodeOf(cx, arg);
        if (!node) return Fail3049(cx, name, argNumber);
        *static_cast<Run**>(slot->p) = node;
        break;
      }
      case u'O': {
        if (arg.isNullOrUndefined()) return Fail3049(cx, name, argNumber);
        JS::RootedObject* out = static_cast<JS::RootedObject*>(slot->p);
        JSObject* obj = JS::ToObject(cx, arg);
        if (!obj) return Fail3049(cx, name, argNumber);
        out->set(obj);
        break;
      }
    }
  }
}

}  // namespace jsargs
