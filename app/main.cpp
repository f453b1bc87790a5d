#include <cstdio>
#include <cstring>

#include "app/ZGameVersion.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", ZGameVersion());
            return 0;
        }
    }
    std::printf("%s\n", ZGameVersion());
    return 0;
}
