// The VSAM action on any CEDA definition table.
#include "vsam_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return vsam_target(data, size, true);
}
