// The program's entry. The application shell is not built yet: the program
// announces itself and exits.
#include "platform/os/Os.h"

int main(int, char**) {
    platform::debugOutput("qel: the application shell is not built yet; nothing to run.\n");
    return 0;
}
