// The entry line of the catalog listing, which both the form detection and
// the listing's reader look for.
#pragma once

#include <string_view>

enum class listing_type { nonvsam, cluster, data, index, gdg_base, path, aix, other };

// "0CLUSTER ------- PROD.CUST.KSDS": the carriage-control character, the
// entry's type, a rule of hyphens and its name. The end-of-report counts
// ("CLUSTER ---------------3") have no blank before their number.
bool listing_entry_line(std::string_view line, listing_type& type, std::string_view& name);
