// tileview: draws what tileconv wrote into output.txt back into BMP pictures.
#include <string>
#include <vector>

#include "view/view_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return tileview::run_view(arguments, argc > 0 ? argv[0] : nullptr);
}
