// Message catalog access: numbered texts from an X/Open catalog, with the
// caller's built-in default when the catalog or the message is missing.
#pragma once

#include <nl_types.h>

// Opens the catalog named, or the one located through ORVHOME or NLSPATH
// when name is null; sets the process locale from the environment first.
nl_catd zucatopen(const char* name);
int zucatclose();

// Prefix, four-digit number and text; valid until the next lookup.
const char* zucatgets(int set, int number, const char* default_text);
// The text behind the first ")" of the numbered text.
const char* zucatgets_nonum(int set, int number, const char* default_text);
// As zucatgets_nonum, in storage the caller owns (release with free()).
char* zucatgets_nonum_alloc(int set, int number, const char* default_text);
// Header text, " * ", then the numbered text.
const char* zucatgets_printnl(int set, int number, const char* default_text);
// Copies KDLNLSPATH into NLSPATH.
void zuset_nlspath();

// The catalog prefix of a set, empty for a set without one.
const char* zucat_prefix(int set);
