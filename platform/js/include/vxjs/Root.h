// Long-lived roots for script values held by native code.
//
// The collector moves objects and strings, and it sees nothing on the C++ stack or heap
// unless it is told: every value that native code keeps across a call that can allocate or
// run script lives in a Root (or, inside one function, in a JS::Rooted).
#pragma once

#include "vxjs/Engine.h"

#include <js/RootingAPI.h>

#include <cstddef>

namespace vxjs {

class RootBase {
 public:
  const char* Label() const { return label_; }
  bool IsRooted() const { return rooted_; }
  // Live roots with this label (compared by text); for leak checks in tests.
  static size_t LiveCount(const char* label);
  static size_t LiveCount();
  // Drops every live root's value; called when the engine stops.
  static void UnrootAll();

 protected:
  explicit RootBase(const char* label);
  virtual ~RootBase();
  RootBase(const RootBase&) = delete;
  RootBase& operator=(const RootBase&) = delete;
  virtual void DropRoot() = 0;

  const char* label_;
  bool rooted_ = false;

 private:
  RootBase* prev_ = nullptr;
  RootBase* next_ = nullptr;
};

template <class T>
inline bool IsNullLike(const T& v) { return v == nullptr; }
template <>
inline bool IsNullLike<JS::Value>(const JS::Value& v) { return v.isNull(); }

// T is JSObject*, JSString*, JSScript*, JSFunction* or JS::Value. The value is rooted the
// first time a non-null value is assigned; Unroot (and the destructor) drop the root.
template <class T>
class Root final : public RootBase {
 public:
  explicit Root(const char* label = "JSRoot<>") : RootBase(label) {}
  Root(T v, const char* label) : RootBase(label) { Assign(v); }
  ~Root() override { DropRoot(); }

  Root& operator=(T v) { Assign(v); return *this; }
  Root& operator=(const Root& other) { Assign(other.get()); return *this; }
  Root(const Root& other) : RootBase(other.label_) { Assign(other.get()); }

  T get() const { return rooted_ ? root_.get() : plain_; }
  operator T() const { return get(); }
  // A handle is only to be had once the value is rooted (or null), so it never dangles.
  JS::Handle<T> handle() const {
    return rooted_ ? JS::Handle<T>(root_) : JS::Handle<T>::fromMarkedLocation(&plain_);
  }

  void Unroot() { DropRoot(); }

 private:
  void Assign(T v) {
    if (rooted_) {
      root_.set(v);
    } else if (!IsNullLike(v) && IsStarted()) {
      root_.init(Cx(), v);
      rooted_ = true;
      plain_ = NullOf();
    } else {
      plain_ = v;
    }
    if (IsStarted()) Boundary(Cx());
  }
  void DropRoot() override {
    if (rooted_) {
      root_.reset();
      rooted_ = false;
    }
    plain_ = NullOf();
  }
  static T NullOf() {
    if constexpr (std::is_same_v<T, JS::Value>) return JS::NullValue();
    else return nullptr;
  }

  JS::PersistentRooted<T> root_;
  T plain_ = NullOf();
};

}  // namespace vxjs
