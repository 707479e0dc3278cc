// Regular expressions for native code, with the syntax and meaning script authors know:
// the script engine's own expressions, compiled once and kept by native code.
#pragma once

#include "Interp/ScriptValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JSRootedNameValue {
 public:
  JSRootedNameValue() = default;
  JSRootedNameValue(const JSRootedNameValue&) = delete;
  JSRootedNameValue& operator=(const JSRootedNameValue&) = delete;

  // Flag letters: g (global), i (ignore case), m (multi-line); others are ignored.
  bool Compile(const std::u16string& pattern, const std::u16string& flags);
  bool CompileGlobal(const std::u16string& pattern, bool global);
  // Takes the other's pattern and flags; compiles on the first match when the other had
  // an expression (or was waiting to compile).
  void CopyFrom(const JSRootedNameValue& other);
  // Length of the first match at or after start (-1 means 0), or -1. The match start and,
  // when wanted, the capture texts (in group order) come back through the out arguments.
  int32_t Match(const std::u16string& text, int32_t start, int32_t* matchStart,
                std::vector<std::u16string>* captures);

  const std::u16string& Pattern() const { return pattern_; }
  const std::u16string& Flags() const { return flags_; }
  int32_t Status() const { return status_; }
  bool HasExpression() const { return regexp_.get() != nullptr; }

 private:
  std::u16string pattern_;
  std::u16string flags_;
  bool recompile_ = false;
  int32_t status_ = 0;  // -2 after a failed compilation
  JSRoot<JSObject*> regexp_;
};

// Owns an expression record and one further script value, both unrooted on destruction.
struct JSRootHolder {
  std::unique_ptr<JSRootedNameValue> expression;
  JSRoot<JS::Value> value;
};

// Matches a literal "/pattern/flags" against text: as Match, or -2 when the literal does
// not compile.
int32_t RegExpMatchLiteral(const std::u16string& text, const std::u16string& literal,
                           int32_t start, int32_t* matchStart,
                           std::vector<std::u16string>* captures);
