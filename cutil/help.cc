// The long help that --help prints: the message table's help texts, one
// section each, separated by empty lines.
#include "help.h"

#include "console.h"

namespace {

const int first_help_message = 201;
const int last_help_message = 212;

}  // namespace

void print_long_help()
{
    ORV_TRACE("print_long_help begin");
    for (int number = first_help_message; number <= last_help_message; ++number) {
        if (number != first_help_message)
            out_char('\n');
        // Written as they stand: the texts are no formats.
        out_write(nonum_text(number));
    }
    ORV_TRACE("print_long_help return OK");
}
