// wzrc: compiles resource scripts into a resource bundle and a header of ids.
//
//   wzrc --out <bundle> [--header <ids.h>] [--depfile <file.d>] <script>...
//
// Errors are printed as "file:line: message" and nothing is written when there are any.
#include "resources/ResourceScript.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: wzrc --out <bundle> [--header <ids.h>] [--depfile <file.d>] <script>...\n");
    return 2;
}

// Writes only when the text changed, so that files including the header are not rebuilt
// for every bundle change.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream old;
            old << in.rdbuf();
            if (old.str() == text)
                return true;
        }
    }
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string EscapeDep(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        else if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, header, depfile;
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--out" || a == "--header" || a == "--depfile") && i + 1 < argc) {
            (a == "--out" ? out : a == "--header" ? header : depfile) = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            scripts.push_back(a);
        }
    }
    if (out.empty() || scripts.empty())
        return Usage();

    res::ResourceScriptCompiler compiler;
    for (const std::string& s : scripts)
        compiler.AddFile(s);
    if (compiler.HasErrors()) {
        for (const auto& e : compiler.Errors())
            std::fprintf(stderr, "%s\n", e.Text().c_str());
        return 1;
    }
    std::string error;
    if (!compiler.Bundle().WriteFile(out, &error)) {
        std::fprintf(stderr, "wzrc: %s\n", error.c_str());
        return 1;
    }
    if (!header.empty() && !WriteIfChanged(header, compiler.IdsHeader())) {
        std::fprintf(stderr, "wzrc: cannot write %s\n", header.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::string deps = EscapeDep(out) + ":";
        for (const std::string& in : compiler.Inputs())
            deps += " \\\n  " + EscapeDep(in);
        deps += "\n";
        if (!WriteIfChanged(depfile, deps)) {
            std::fprintf(stderr, "wzrc: cannot write %s\n", depfile.c_str());
            return 1;
        }
    }
    return 0;
}
