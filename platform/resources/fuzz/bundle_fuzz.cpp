// Feeds arbitrary bytes to the bundle reader, the structured decoders and the script compiler:
// none may crash, hang or read outside its input.
#include "resources/ResourceBundle.h"
#include "resources/ResourceScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (auto bundle = res::ResourceBundle::OpenMemory(data, size)) {
        for (uint32_t type : {res::kTypeString, res::kTypeMenu, res::kTypeDialog}) {
            for (uint32_t id : bundle->Ids(type)) {
                std::u16string text;
                res::ResMenu menu;
                res::ResDialog dialog;
                bundle->LoadString(id, text);
                bundle->LoadMenu(id, menu);
                bundle->LoadDialog(id, dialog);
            }
        }
    }
    res::ResMenu menu;
    res::ResDialog dialog;
    res::DecodeMenu(data, size, menu);
    res::DecodeDialog(data, size, dialog);
    res::ResourceScriptCompiler compiler;
    compiler.AddText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.wzrc", "/nonexistent");
    return 0;
}
