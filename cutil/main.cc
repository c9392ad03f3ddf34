#include "driver.h"

int main(int argc, char** argv)
{
    return trel_main(argc, argv);
}
