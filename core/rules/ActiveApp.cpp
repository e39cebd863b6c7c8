/*
 * Reads /proc to fill in what a window source leaves out: the program name of one process, and the
 * sorted, unrepeated program names of this user's processes whose environment names a display.
 * ActiveApp's two accessors give the names a rule is matched against, always in the order class,
 * instance, program.
 */
#include "core/rules/ActiveApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace q840::rules {

const std::string& ActiveApp::Identifier() const {
    // Returns a reference to a member, so the result lives only as long as this ActiveApp; when
    // all three are empty it is the empty program.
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
    // A process that is gone or unreadable leaves the stream failed, so getline reads nothing and
    // "" comes back; getline also drops comm's trailing newline.
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

namespace {

// The environment holds DISPLAY= or WAYLAND_DISPLAY= (entries end with a NUL).
bool RunsOnADisplay(const std::string& environ) {
    size_t at = 0;
    while (at < environ.size()) {
        // With no further NUL, find gives npos and min clamps the end to the string's end, so a
        // last entry without a terminator is still checked.
        const size_t end = std::min(environ.find('\0', at), environ.size());
        const std::string_view entry(environ.data() + at, end - at);
        if (entry.substr(0, 8) == "DISPLAY=" || entry.substr(0, 16) == "WAYLAND_DISPLAY=") {
            return true;
        }
        at = end + 1;
    }
    return false;
}

}  // namespace

std::vector<std::string> ProgramsOnTheDisplay(const std::string& procRoot) {
    namespace fs = std::filesystem;
    std::vector<std::string> programs;
    const std::string self = std::to_string(getpid());
    std::error_code error;
    // An error from the iterator ends the loop quietly, keeping the programs found so far.
    for (fs::directory_iterator it(procRoot, error), end; !error && it != end;
         it.increment(error)) {
        const std::string pid = it->path().filename().string();
        // Only all-digit names are process folders, and this process is skipped so the program
        // never offers itself.
        if (pid.empty() || pid == self ||
            !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        struct stat info {};
        if (::stat(it->path().c_str(), &info) != 0 || info.st_uid != getuid()) {
            continue;
        }
        std::ifstream environFile(it->path() / "environ", std::ios::binary);
        // An environment is a few kilobytes; no more than this is looked at.
        std::string environ(64 * 1024, '\0');
        environFile.read(environ.data(), std::streamsize(environ.size()));
        // gcount is what the read got: fewer bytes than the buffer for a short file, 0 when the
        // file could not be opened, so an unreadable environment counts as no display.
        environ.resize(size_t(std::max<std::streamsize>(environFile.gcount(), 0)));
        if (!RunsOnADisplay(environ)) {
            continue;
        }
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (!name.empty()) {
            programs.push_back(std::move(name));
        }
    }
    // Several processes of one program give one name.
    std::sort(programs.begin(), programs.end());
    programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
    return programs;
}

}  // namespace q840::rules
