// The batch CSD utility's input (DEFINE FILE(name) GROUP(group)
// DSNAME(dataset) ..., several attributes a line, any case, '*' comment
// lines, other commands and resources around them) and its LIST output,
// which shows every object as the same KEYWORD(value) attributes.
#include <string>

#include "command_text.h"
#include "import.h"

namespace {

bool is_verb(const std::string& w)
{
    static const char* const verbs[] = {"DEFINE", "USERDEFINE", "ADD", "ALTER", "APPEND", "CHECK", "COPY",
                                        "DELETE", "EXTRACT", "INITIALIZE", "INSTALL", "LIST", "LOCK",
                                        "MIGRATE", "PROCESS", "REMOVE", "SCAN", "SERVICE", "UNLOCK",
                                        "UPGRADE", "VERIFY"};
    return is_any_word(w, verbs);
}

// The resource types that begin an object of the LIST output.
bool is_resource(const std::string& w)
{
    static const char* const types[] = {
        "FILE",       "PROGRAM",    "TRANSACTION", "MAPSET",     "PROFILE",     "TDQUEUE",     "TSMODEL",
        "TERMINAL",   "TYPETERM",   "CONNECTION",  "SESSIONS",   "LSRPOOL",     "PARTITIONSET", "JOURNALMODEL",
        "DB2CONN",    "DB2ENTRY",   "DB2TRAN",     "DOCTEMPLATE", "ENQMODEL",   "TCPIPSERVICE", "URIMAP",
        "PIPELINE",   "WEBSERVICE", "LIBRARY",     "BUNDLE",     "PROCESSTYPE", "REQUESTMODEL", "TRANCLASS",
        "PARTNER",    "MQCONN",     "ATOMSERVICE", "JVMSERVER",  "IPCONN"};
    return is_any_word(w, types);
}

std::string first_value(const command_node& n)
{
    return n.args.empty() ? std::string() : upper(n.args[0].word);
}

}  // namespace

void read_csd(const import_input& in, import_result& out)
{
    command_text c;
    const std::string_view text = in.text;
    int lineno = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::string_view line = line_at(text, at);
        ++lineno;
        // Comment lines, and the job around the utility's input.
        if (!line.empty() && line[0] == '*')
            continue;
        if (line.substr(0, 2) == "//" || line.substr(0, 2) == "/*")
            continue;
        for (char ch : line)
            c.add(ch, lineno);
        c.add(' ', lineno);
    }
    const std::vector<command_node> nodes = parse_command(in, c);
    bool open = false, after_verb = false, defining = false;
    file_def f;
    bool remote = false;
    auto close = [&] {
        if (open) {
            f.remote = remote && f.dsname.empty();
            out.files.push_back(f);
        }
        open = false;
    };
    for (const command_node& n : nodes) {
        if (!n.has_args) {
            if (is_verb(n.word)) {
                close();
                after_verb = true;
                defining = is_word(n.word, "DEFINE") || is_word(n.word, "USERDEFINE");
            }
            continue;
        }
        if (after_verb || is_resource(n.word)) {
            // The resource a command or a listed object is about.
            close();
            const bool command = after_verb;
            after_verb = false;
            if (is_word(n.word, "FILE") && (!command || defining)) {
                open = true;
                remote = false;
                f = file_def{};
                f.file = first_value(n);
                f.pos = {&in, n.line};
            }
            continue;
        }
        if (!open)
            continue;
        if (is_word(n.word, "DSNAME"))
            f.dsname = first_value(n);
        else if (is_word(n.word, "REMOTESYSTEM") && !first_value(n).empty())
            remote = true;
    }
    close();
}
