// The console: the banners on standard error and the usage text.
#include "console.h"

std::string errstr;

void print_err_msg(int errnum, char severity, const char* text)
{
    {
        quiet_output quiet;
        ORV_TRACE("print_err_msg begin errnum=%d severity=%c", errnum, severity);
        err_write(banner_text(text));
        ORV_TRACE("print_err_msg return OK");
    }
    out_check();
}

void print_Usage(int line, const char* message, bool full)
{
    ORV_TRACE("print_Usage begin, line %d", line);
    if (message != nullptr)
        out_write(format_text(message));
    out_char('\n');
    if (full) {
        out_write(format_text(numbered_text(9)));
        for (int number = 10; number <= 21; ++number) {
            out_write(format_text(nonum_text(number)));
            if (number % 2 == 1)
                out_char('\n');
        }
    } else {
        out_write(format_text(numbered_text(22)));
        out_char('\n');
    }
    ORV_TRACE("print_Usage return OK");
}
