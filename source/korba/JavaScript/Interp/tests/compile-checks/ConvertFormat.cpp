// Compiled by the tests with CHECK_CASE set: case 0 must compile, every other case must be
// refused by the format check.
#include "Interp/ConvertJSArgs.h"

bool Native(JSContext* cx, unsigned argc, JS::Value* argv) {
  std::u16string text;
  int32_t number = 0;
  std::vector<std::u16string> texts;
#if CHECK_CASE == 0
  return ConvertJSArgs(cx, argc, argv, u"n", u"%S, %*d %*0@S", &text, &number, &texts);
#elif CHECK_CASE == 1
  return ConvertJSArgs(cx, argc, argv, u"n", u"%S %d", &text);  // an output too few
#elif CHECK_CASE == 2
  return ConvertJSArgs(cx, argc, argv, u"n", u"%d %S", &text, &number);  // swapped types
#elif CHECK_CASE == 3
  return ConvertJSArgs(cx, argc, argv, u"n", u"%@S", &text);  // an array into one text
#elif CHECK_CASE == 4
  return ConvertJSArgs(cx, argc, argv, u"n", u"%x", &text);  // a letter that writes nothing
#endif
}
