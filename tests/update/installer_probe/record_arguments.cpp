// A stand-in for the launcher's installer in the self-update tests: writes its argument vector,
// one argument per line, to the file named by DAREDOVE_INSTALLER_RECORD, then ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* record = std::getenv("DAREDOVE_INSTALLER_RECORD");
    if (record == nullptr) return 2;
    // Written beside the record and renamed, so a reader never sees half of it.
    char partial[4096];
    std::snprintf(partial, sizeof partial, "%s.part", record);
    std::FILE* file = std::fopen(partial, "w");
    if (file == nullptr) return 3;
    for (int i = 0; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
    if (std::fclose(file) != 0) return 4;
    return std::rename(partial, record) == 0 ? 0 : 5;
}
