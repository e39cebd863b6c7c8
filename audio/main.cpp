// q840-audio-recorder: records what the desktop plays and sends the Halvorn Q840-VEX program
// level frames for its music lighting. See README.md.

#include <cstdio>
#include <cstring>

#include "audio/Recorder.h"

// Arguments are read in order. --help prints the usage and returns 0 at once, and the first
// unknown argument returns 2 before any recorder is built, so the arguments after it are never
// looked at.
int main(int argc, char** argv) {
    q840::recorder::Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--owned") == 0) {
            options.owned = true;
        } else if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "Usage: q840-audio-recorder [--verbose] [--owned]\n"
                "Records the default output's sound while the Halvorn Q840-VEX program asks for "
                "it\nand sends it level frames over the session bus.\n"
                "  -v, --verbose  say what happens on stderr\n"
                "  --owned        started by the program: end with it\n");
            return 0;
        } else {
            std::fprintf(stderr, "q840-audio-recorder: unknown argument %s (see --help)\n",
                         argv[i]);
            return 2;
        }
    }
    // Built only once every argument is accepted; from here the process's exit code is whatever
    // Run returns.
    q840::recorder::Recorder recorder(options);
    return recorder.Run();
}
