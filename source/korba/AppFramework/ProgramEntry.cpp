// Program entry of Webzell.
//
// The entry keeps the process arguments for the embedded browser's helper processes and
// then hands over to the application object. Until the application object exists the
// entry reports what it is and ends.

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The embedded browser re-launches this executable for its helper processes and needs the
// original argument vector, untouched by later option parsing.
std::vector<std::string>& BrowserProcessArguments()
{
    static std::vector<std::string> args;
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    BrowserProcessArguments().assign(argv, argv + argc);

    std::printf("Webzell %s\n", WEBZELL_VERSION);
    std::printf("The application window is not available in this build yet.\n");
    return 0;
}
