// A script array made from a native list in one step. The array stays rooted while the
// proxy lives; a native returns it as its result before the proxy goes.
#pragma once

#include "Interp/ScriptValues.h"
#include "framework/CArray.h"
#include "framework/CList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class JSArrayProxy {
 public:
  JSArrayProxy(JSContext* cx, const std::vector<int32_t>& items);
  JSArrayProxy(JSContext* cx, const std::vector<std::u16string>& items);
  JSArrayProxy(JSContext* cx, const std::list<std::u16string>& items);
  // Records whose first field is the text.
  template <class Second>
  JSArrayProxy(JSContext* cx, const std::vector<std::pair<std::u16string, Second>>& items)
      : JSArrayProxy(cx, items.size(), [&](size_t i, JS::MutableHandleValue v) {
          return StringValue(items[i].first, v);
        }) {}
  // (name, flag) records become objects { name, val }.
  JSArrayProxy(JSContext* cx, const std::vector<std::pair<std::u16string, bool>>& items);
  // The framework's arrays and lists: integers become script integers, texts strings.
  template <class TYPE, class ARG>
  JSArrayProxy(JSContext* cx, const CArray<TYPE, ARG>& items)
      : JSArrayProxy(cx, size_t(items.GetSize()), [&](size_t i, JS::MutableHandleValue v) {
          return FrameworkValue(items.GetAt(INT_PTR(i)), v);
        }) {}
  template <class TYPE, class ARG>
  JSArrayProxy(JSContext* cx, const CList<TYPE, ARG>& items) : cx_(cx) {
    POSITION pos = items.GetHeadPosition();
    Fill(size_t(items.GetCount()),
         [&](size_t, JS::MutableHandleValue v) { return FrameworkValue(items.GetNext(pos), v); });
  }
  // An array of that length with no element set.
  JSArrayProxy(JSContext* cx, size_t length);
  // Element i comes from make(i, out); an element make leaves undefined (or fails for) is
  // left unset, as for document nodes that have no script object.
  using ElementMaker = std::function<bool(size_t index, JS::MutableHandleValue out)>;
  JSArrayProxy(JSContext* cx, size_t count, const ElementMaker& make);
  ~JSArrayProxy();
  JSArrayProxy(const JSArrayProxy&) = delete;
  JSArrayProxy& operator=(const JSArrayProxy&) = delete;

  JSObject* GetArray() const { return array_.get(); }
  JS::HandleObject Handle() const { return array_.handle(); }
  bool SetObject(uint32_t index, JS::HandleObject obj);
  bool SetString(uint32_t index, const std::u16string& text);

  // More elements than this make no array.
  static constexpr size_t kMaxLength = 2147483647u;

 private:
  bool StringValue(const std::u16string& text, JS::MutableHandleValue v);
  bool FrameworkValue(const CString& text, JS::MutableHandleValue v) {
    return StringValue(std::u16string(text.GetString(), size_t(text.GetLength())), v);
  }
  template <class Int, class = std::enable_if_t<std::is_integral_v<Int>>>
  bool FrameworkValue(Int n, JS::MutableHandleValue v) {
    v.setNumber(double(n));
    return true;
  }
  void Fill(size_t count, const ElementMaker& make);

  JSContext* cx_;
  JSRoot<JSObject*> array_{"JSArrayProxy"};
};

// One argument of a script call, exactly as written.
struct JSArgumentInfo {
  std::u16string text;
  int32_t start = -1;   // position of the first character in the source, -1 when untracked
  int32_t length = 0;
};

// The top-level arguments of the text between a call's parentheses.
class JSArgumentList : public std::vector<JSArgumentInfo> {
 public:
  JSArgumentList() = default;
  // start: position of the text's first character in its source, negative for none.
  JSArgumentList(const std::u16string& text, int32_t start);
  // Joins the entries' texts with ",".
  void Join();
  const std::u16string& Text() const { return text_; }

  // Position of the comma ending the first argument, or the text's length.
  static size_t FindArgumentEnd(std::u16string_view text);

 private:
  std::u16string text_;
};
