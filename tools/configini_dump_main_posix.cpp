/*
 * Passes the arguments on byte for byte; RunDumpTool's result becomes the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "configini_dump.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return tools::RunDumpTool(arguments, std::cout, std::cerr);
}
