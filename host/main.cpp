// qern-host: loads the plugin and drives it the way the host library does.

#include "host/Driver.h"
#include "tools/terminal/Console.h"

#include <iostream>

int main(int argc, char** argv) {
    const qern::tools::Console console(argc, argv);
    return qern::plugin2::host::runHostTool(console.argc(), console.argv(), std::cout, std::cerr);
}
