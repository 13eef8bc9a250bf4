// Started by the launch tests: writes its working folder and its arguments, one
// a line, to the file named by ORVANE_RECORD_FILE, whole or not at all.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* target = std::getenv("ORVANE_RECORD_FILE");
    if (!target) return 2;
    const std::string temporary = std::string(target) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return 3;
    char folder[4096];
    std::fprintf(file, "%s\n", getcwd(folder, sizeof folder) ? folder : "?");
    for (int i = 1; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return std::rename(temporary.c_str(), target) == 0 ? 0 : 4;
}
