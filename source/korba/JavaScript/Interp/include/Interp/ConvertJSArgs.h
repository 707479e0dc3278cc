// Reading a native's script arguments by a format string.
//
// A conversion is "%", then optionally "*" (optional argument), "0" (null allowed) and "@"
// (array), in that order, then a letter:
//   B  int32_t or bool        the boolean conversion, 0 or 1
//   d  int32_t                integers as they are, other values floor(x + 0.5); NaN and
//                             out-of-range values give INT32_MIN
//                             (@: CArray<int, int> or std::vector<int32_t>)
//   f  double                 the number conversion                (@: std::vector<double>)
//   S  CString or             the string conversion; with 0 a null argument leaves the text
//      std::u16string         alone ("SW" converts like "S")  (@: CStringArray or vector)
//   N  Run*                   the document node behind an object, or null
//   R  Run*                   as N, but a missing node is an error
//   O  JS::RootedObject       the object conversion; null is an error
// Any other letter consumes an argument and converts nothing; characters outside
// conversions are skipped. The format is parsed on every call, and checked against the
// output types when the program is compiled: a format that does not fit its outputs does
// not compile.
#pragma once

#include "framework/CArray.h"
#include "framework/CString.h"
#include "vxjs/Engine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class Run;  // a document node

// How the node behind a script object is found (the document layer installs it).
using ScriptNodeResolver = Run* (*)(JSContext* cx, JS::HandleObject obj);
void SetScriptNodeResolver(ScriptNodeResolver resolver);

namespace jsargs {

enum class Out : uint8_t {
  None, Int, Bool, Double, Text, IntList, DoubleList, TextList, Node, Object,
  FwText, FwIntList, FwTextList,  // the framework's string and arrays
};

template <class T> struct OutOf { static constexpr Out kind = Out::None; };
template <> struct OutOf<int32_t> { static constexpr Out kind = Out::Int; };
template <> struct OutOf<bool> { static constexpr Out kind = Out::Bool; };
template <> struct OutOf<double> { static constexpr Out kind = Out::Double; };
template <> struct OutOf<std::u16string> { static constexpr Out kind = Out::Text; };
template <> struct OutOf<std::vector<int32_t>> { static constexpr Out kind = Out::IntList; };
template <> struct OutOf<std::vector<double>> { static constexpr Out kind = Out::DoubleList; };
template <> struct OutOf<std::vector<std::u16string>> { static constexpr Out kind = Out::TextList; };
template <> struct OutOf<CString> { static constexpr Out kind = Out::FwText; };
template <> struct OutOf<CArray<int, int>> { static constexpr Out kind = Out::FwIntList; };
template <> struct OutOf<CStringArray> { static constexpr Out kind = Out::FwTextList; };
template <> struct OutOf<Run*> { static constexpr Out kind = Out::Node; };
template <> struct OutOf<JS::RootedObject> { static constexpr Out kind = Out::Object; };

struct Slot {
  Out kind;
  void* p;
};

// One parsed conversion; letter 0 at the end of the format.
struct Conversion {
  bool optional = false, nullOk = false, array = false;
  char16_t letter = 0;
};
constexpr size_t NextConversion(const char16_t* f, size_t i, Conversion& c) {
  c = Conversion();
  while (f[i] && f[i] != u'%') ++i;
  if (!f[i]) return i;
  ++i;
  if (f[i] == u'*') { c.optional = true; ++i; }
  if (f[i] == u'0') { c.nullOk = true; ++i; }
  if (f[i] == u'@') { c.array = true; ++i; }
  c.letter = f[i];
  if (!f[i]) return i;
  ++i;
  if (c.letter == u'S' && f[i] == u'W') ++i;
  return i;
}

// The output a conversion writes, or None when it writes none.
constexpr bool Accepts(const Conversion& c, Out out) {
  switch (c.letter) {
    case u'B': return out == Out::Int || out == Out::Bool;
    case u'd': return c.array ? (out == Out::IntList || out == Out::FwIntList) : out == Out::Int;
    case u'f': return out == (c.array ? Out::DoubleList : Out::Double);
    case u'S':
      return c.array ? (out == Out::TextList || out == Out::FwTextList)
                     : (out == Out::Text || out == Out::FwText);
    case u'N': case u'R': return out == Out::Node;
    case u'O': return out == Out::Object;
    default: return false;
  }
}
constexpr bool WritesOutput(char16_t letter) {
  return letter == u'B' || letter == u'd' || letter == u'f' || letter == u'S' || letter == u'N' ||
         letter == u'R' || letter == u'O';
}

template <size_t N>
constexpr bool Fits(const char16_t* f, const std::array<Out, N>& outs) {
  size_t i = 0, used = 0;
  for (;;) {
    Conversion c;
    i = NextConversion(f, i, c);
    if (!c.letter) break;
    if (!WritesOutput(c.letter)) continue;
    if (used >= N || !Accepts(c, outs[used])) return false;
    ++used;
  }
  return used == N;
}

template <class... T>
struct Format {
  const char16_t* text;
  consteval Format(const char16_t* s) : text(s) {
    constexpr std::array<Out, sizeof...(T)> outs{OutOf<T>::kind...};
    if (!Fits(s, outs)) throw "ConvertJSArgs: the format does not fit the output types";
  }
};

bool Convert(JSContext* cx, unsigned argc, JS::Value* argv, const char16_t* nativeName,
             const char16_t* format, const Slot* slots, size_t count);

}  // namespace jsargs

// True when every conversion succeeded; false after reporting message 3049 or 3058, or
// (array structure errors) without a message. Outputs of conversions that were not reached
// keep their values.
template <class... T>
bool ConvertJSArgs(JSContext* cx, unsigned argc, JS::Value* argv, const char16_t* nativeName,
                   std::type_identity_t<jsargs::Format<T...>> format, T*... outs) {
  const jsargs::Slot slots[sizeof...(T) + 1] = {{jsargs::OutOf<T>::kind, outs}...,
                                                {jsargs::Out::None, nullptr}};
  return jsargs::Convert(cx, argc, argv, nativeName, format.text, slots, sizeof...(T));
}
