// The engine's type names only (JSContext, JSObject, JS::Value, JS::Handle ...), for headers
// that pass script values along without touching them. Files that work with values include
// the other vxjs headers.
#pragma once

#include <js/TypeDecls.h>
