#include "core/rules/ActiveApp.h"

#include <fstream>

namespace q840::rules {

const std::string& ActiveApp::Identifier() const {
    return !className.empty() ? className : !instance.empty() ? instance : program;
}

std::vector<std::string> ActiveApp::Identifiers() const {
    std::vector<std::string> names;
    for (const std::string* name : {&className, &instance, &program}) {
        if (!name->empty()) {
            names.push_back(*name);
        }
    }
    return names;
}

std::string ProgramOfProcess(int64_t pid) {
    if (pid <= 0) {
        return {};
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace q840::rules
