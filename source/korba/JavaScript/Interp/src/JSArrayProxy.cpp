#include "Interp/JSArrayProxy.h"

#include "vxjs/Value.h"

#include <js/PropertyAndElement.h>

JSArrayProxy::JSArrayProxy(JSContext* cx, size_t count, const ElementMaker& make) : cx_(cx) {
  Fill(count, make);
}

JSArrayProxy::JSArrayProxy(JSContext* cx, size_t length) : cx_(cx) {
  if (length > kMaxLength) return;
  array_ = vxjs::NewArray(cx, length);
}

JSArrayProxy::JSArrayProxy(JSContext* cx, const std::vector<int32_t>& items)
    : JSArrayProxy(cx, items.size(), [&](size_t i, JS::MutableHandleValue v) {
        v.setInt32(items[i]);
        return true;
      }) {}

JSArrayProxy::JSArrayProxy(JSContext* cx, const std::vector<std::u16string>& items)
    : JSArrayProxy(cx, items.size(), [&](size_t i, JS::MutableHandleValue v) {
        return StringValue(items[i], v);
      }) {}

JSArrayProxy::JSArrayProxy(JSContext* cx, const std::list<std::u16string>& items) : cx_(cx) {
  auto it = items.begin();
  Fill(items.size(), [&](size_t, JS::MutableHandleValue v) { return StringValue(*it++, v); });
}

JSArrayProxy::JSArrayProxy(JSContext* cx,
                           const std::vector<std::pair<std::u16string, bool>>& items)
    : JSArrayProxy(cx, items.size(), [&](size_t i, JS::MutableHandleValue v) {
        JS::RootedObject rec(cx, vxjs::NewPlainObject(cx));
        JS::RootedValue name(cx);
        JS::RootedValue flag(cx, JS::BooleanValue(items[i].second));
        if (!rec || !StringValue(items[i].first, &name) ||
            !JS_SetProperty(cx, rec, "name", name) || !JS_SetProperty(cx, rec, "val", flag))
          return false;
        v.setObject(*rec);
        return true;
      }) {}

JSArrayProxy::~JSArrayProxy() = default;

void JSArrayProxy::Fill(size_t count, const ElementMaker& make) {
  if (count > kMaxLength || !cx_) return;
  array_ = vxjs::NewArray(cx_, count);
  if (!array_.get()) return;
  JS::RootedValue v(cx_);
  for (size_t i = 0; i < count; ++i) {
    v.setUndefined();
    if (!make(i, &v)) {
      JS_ClearPendingException(cx_);
      continue;
    }
    if (v.isUndefined()) continue;
    vxjs::SetElement(cx_, array_.handle(), uint32_t(i), v);
  }
}

bool JSArrayProxy::StringValue(const std::u16string& text, JS::MutableHandleValue v) {
  return vxjs::NewStringValue(cx_, text, v);
}

bool JSArrayProxy::SetObject(uint32_t index, JS::HandleObject obj) {
  if (!array_.get()) return false;
  JS::RootedValue v(cx_, JS::ObjectOrNullValue(obj));
  return vxjs::SetElement(cx_, array_.handle(), index, v);
}

bool JSArrayProxy::SetString(uint32_t index, const std::u16string& text) {
  if (!array_.get()) return false;
  JS::RootedValue v(cx_);
  return StringValue(text, &v) && vxjs::SetElement(cx_, array_.handle(), index, v);
}

size_t JSArgumentList::FindArgumentEnd(std::u16string_view t) {
  int depth = 0;
  size_t i = 0;
  const size_t n = t.size();
  while (i < n) {
    char16_t c = t[i];
    if (c == u'"' || c == u'\'') {
      ++i;
      while (i < n && t[i] != c) i += (t[i] == u'\\') ? 2 : 1;
      if (i >= n) return n;
      ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && t[i + 1] == u'/') {
      while (i < n && t[i] != u'\n' && t[i] != u'\r') ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && t[i + 1] == u'*') {
      size_t end = t.find(u"*/", i + 2);
      if (end == std::u16string_view::npos) return n;
      i = end + 2;
      continue;
    }
    if (c == u'(') ++depth;
    else if (c == u')') --depth;
    else if (c == u',' && depth == 0) return i;
    ++i;
  }
  return n;
}

JSArgumentList::JSArgumentList(const std::u16string& text, int32_t start) {
  std::u16string_view rest(text);
  int32_t pos = start;
  while (!rest.empty()) {
    size_t len = FindArgumentEnd(rest);
    push_back(JSArgumentInfo{std::u16string(rest.substr(0, len)), pos < 0 ? start : pos,
                             int32_t(len)});
    if (pos >= 0) pos += int32_t(len) + 1;
    if (len + 1 >= rest.size()) break;  // no comma, or nothing after it
    rest.remove_prefix(len + 1);
  }
}

void JSArgumentList::Join() {
  text_.clear();
  for (size_t i = 0; i < size(); ++i) {
    if (i) text_ += u',';
    text_ += (*this)[i].text;
  }
}
