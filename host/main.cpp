// qern-host: loads the plugin and drives it the way the host library does.

#include "host/Driver.h"

#include <iostream>

int main(int argc, char** argv) {
    return qern::plugin2::host::runHostTool(argc, argv, std::cout, std::cerr);
}
