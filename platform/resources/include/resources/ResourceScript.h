// The resource script: our text format for the resources of a bundle, and its compiler.
//
// A script is UTF-8 text, one statement per line; "#" starts a comment outside quotes.
// Texts are double-quoted with the escapes \" \\ \n \r \t and \uXXXX. An <id> is a number
// (decimal or 0x hex) or a symbol defined earlier; a SYMBOL (upper case, digits and '_')
// right after a numeric id names it in the generated header of ids.
//
//   strings
//     <id> [SYMBOL] "text" ["more text" ...]
//     "text continuing the previous string"
//   end
//
//   menu <id> [SYMBOL]
//     popup "&File" [<id> [SYMBOL]] [flag ...]
//       item "&Open...\tCtrl+O" <id> [SYMBOL] [flag ...]
//       separator
//     end
//   end
//   (flags: grayed disabled checked default menubreak menubarbreak rightjustify)
//
//   dialog <id> [SYMBOL] <x> <y> <cx> <cy>
//     caption "Title"
//     font <points> "Face"
//     style FLAG ...            (WS_, DS_ names or numbers, OR'ed)
//     exstyle FLAG ...
//     class "name"              (omitted: the standard dialog class)
//     control <class> <id> [SYMBOL] "text" <x> <y> <cx> <cy> [FLAG | -FLAG ...]
//   end
//   Control classes: button edit static listbox combobox scrollbar, or a quoted class name.
//   Controls start as WS_CHILD | WS_VISIBLE; "-FLAG" takes a flag away.
//
//   bitmap | icon | cursor | png <id> [SYMBOL] "path/to/file.png"
//   (paths are relative to the script's folder and may not leave it)
#pragma once

#include "resources/ResourceBundle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace res {

struct ScriptSymbol {
    std::string name;
    int64_t value = 0;
    std::string kind; // "string", "menu", "command", "dialog", "control", "bitmap", ...
};

struct ScriptDiagnostic {
    std::string file;
    int line = 0;
    std::string message;
    std::string Text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

class ResourceScriptCompiler {
public:
    ResourceScriptCompiler();

    // Compiles one script file (host path). Returns false when it had errors; the errors are
    // collected in Errors() and compiling further files still checks them.
    bool AddFile(const std::string& hostPath);
    // Compiles script text; files it names are looked up below 'baseFolder' (host path).
    bool AddText(const std::string& text, const std::string& name, const std::string& baseFolder);

    bool HasErrors() const { return !m_errors.empty(); }
    const std::vector<ScriptDiagnostic>& Errors() const { return m_errors; }
    const ResourceBundleWriter& Bundle() const { return m_bundle; }
    // Symbols defined by the scripts, in order of definition.
    const std::vector<ScriptSymbol>& Symbols() const { return m_symbols; }
    // Every file the scripts read (the scripts and their images), for build dependencies.
    const std::vector<std::string>& Inputs() const { return m_inputs; }
    // The C++ header of ids: one #define per symbol.
    std::string IdsHeader() const;

private:
    struct Parser;
    friend struct Parser;

    std::vector<ScriptDiagnostic> m_errors;
    std::vector<ScriptSymbol> m_symbols;
    std::vector<std::string> m_inputs;
    std::vector<std::pair<uint32_t, uint32_t>> m_defined; // (type, id) seen so far
    ResourceBundleWriter m_bundle;
};

} // namespace res
