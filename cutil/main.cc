// The program's entry point.
#include <cstdio>
#include <cstdlib>

#include "driver.h"

int main(int argc, char** argv)
{
    const int status = trel_main(argc, argv);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The map and its entries go back to the system at once when the
    // process ends; handed back piece by piece they cost a good part of a
    // run. The sanitizer builds release them, so that a leak still shows.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}
