#pragma once

#include <string>
#include <vector>

// The argv of a program to start: pointers into arguments, which must outlive them, and the
// null pointer that ends them.
inline std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}
