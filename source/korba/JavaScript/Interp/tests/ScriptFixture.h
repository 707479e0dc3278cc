// A started engine with the host's error reporter, for the script host's tests.
#pragma once

#include "Interp/ScriptErrors.h"
#include "vxjs/Engine.h"
#include "vxjs/Script.h"
#include "vxjs/Value.h"

#include <gtest/gtest.h>

#include <string>

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vxjs::Start());
    cx = vxjs::Cx();
    vxjs::SetReporter(ErrorReporter);
    ClearErrorState();
  }
  void TearDown() override {
    if (JS_IsExceptionPending(cx)) JS_ClearPendingException(cx);
    ClearErrorState();
  }
  // Runs text in the global; false when it did not run to its end.
  bool Eval(const std::u16string& text, JS::MutableHandleValue rval, const char* file = "t.js") {
    return vxjs::ExecScript(cx, nullptr, text, file, 1, rval) == vxjs::RunResult::Ok;
  }
  // The message of the pending exception (cleared), or "" when none is pending.
  std::string TakeExceptionMessage() {
    if (!JS_IsExceptionPending(cx)) return "";
    JS::RootedValue exn(cx);
    JS_GetPendingException(cx, &exn);
    JS_ClearPendingException(cx);
    vxjs::ErrorInfo info;
    if (vxjs::ErrorFromException(cx, exn, info)) return vxjs::Utf16ToUtf8(info.message);
    std::string text;
    vxjs::ToUtf8(cx, exn, text);
    return "thrown: " + text;
  }
  JSContext* cx = nullptr;
};
