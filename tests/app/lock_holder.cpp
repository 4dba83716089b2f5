// Takes the lock named by argv[1], then ends at once without running any
// destructor, so the lock file stays behind as after a crash.
#include <cstdlib>

#include "app/single_instance.h"

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    auto* instance = new lasmira::SingleInstance(QString::fromLocal8Bit(argv[1]));
    if (!instance->tryAcquire()) return 1;
    std::_Exit(0);
}
