#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "run_trel.h"
#include "template.h"

namespace {

// The references as written, e.g. "D1 d3", and the whole-name forms, e.g. "d*".
std::string shown(const field_references& refs)
{
    std::string s;
    for (int i = 0; i < refs.count; ++i) {
        if (!s.empty())
            s += ' ';
        s += refs.tmp[i].change_field + std::to_string(refs.tmp[i].field_num + 1);
    }
    static const char* const forms[WHOLE_FORMS] = {"D*", "d*", "F*", "f*"};
    for (int form = 0; form < WHOLE_FORMS; ++form) {
        if (refs.whole_name[form])
            s += (s.empty() ? "" : " ") + std::string(forms[form]);
    }
    return s;
}

class TemplatePasses : public ::testing::Test {
protected:
    // The compiled catalog, so that no catalog-open line joins the banners.
    static void SetUpTestSuite() { setenv("ORVHOME", TREL_BUILD_DIR, 1); }
};

struct pass_case {
    const char* name;
    change_option option;
    std::string value;
    std::string format;
    std::string refs;
};

TEST_F(TemplatePasses, AcceptedValues)
{
    std::string sixteen, sixteen_format, sixteen_refs;
    for (int i = 1; i <= 16; ++i) {
        sixteen += "%{f" + std::to_string(i) + "}";
        sixteen_format += "%s";
        sixteen_refs += (i > 1 ? " f" : "f") + std::to_string(i);
    }
    const std::vector<pass_case> cases = {
        {"two references", OPTION_D, "%{D1}.NEW.%{d3}", "%s.NEW.%s", "D1 d3"},
        {"no reference", OPTION_D, "PROD.PAYROLL", "PROD.PAYROLL", ""},
        {"empty -D", OPTION_D, "", "", ""},
        {"empty -F", OPTION_F, "", "", ""},
        {"every letter", OPTION_F, "/%{D1}/%{d2}/%{F3}/%{f4}", "/%s/%s/%s/%s", "D1 d2 F3 f4"},
        {"field 32", OPTION_D, "%{D32}", "%s", "D32"},
        {"blank before the number", OPTION_D, "%{D 7}", "%s", "D7"},
        {"text after the number", OPTION_D, "%{D7x}", "%s", "D7"},
        {"sign before the number", OPTION_F, "%{d+2}", "%s", "d2"},
        {"sixteen references", OPTION_F, sixteen, sixteen_format, sixteen_refs},
        {"dot and slash after the brace are text", OPTION_F, "/a/%{f1}./%{F2}", "/a/%s./%s", "f1 F2"},
        {"whole dataset in lower case", OPTION_F, "/data/%{d*}", "/data/%s", "d*"},
        {"whole dataset in upper case", OPTION_F, "%{D*}", "%s", "D*"},
        {"whole pathname in upper case", OPTION_F, "%{F*}/x", "%s/x", "F*"},
        {"whole pathname in lower case", OPTION_F, "/x%{f*}", "/x%s", "f*"},
        {"text after the star", OPTION_F, "/y/%{d*z}", "/y/%s", "d*"},
        {"a ; inside a reference is passed over", OPTION_D, "%{D1;}", "%s", "D1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field_references refs = parse_field_references(c.value, c.option);
        EXPECT_EQ(shown(refs), c.refs);
        EXPECT_EQ(build_format_string(c.value, c.option), c.format);
    }
}

struct error_case {
    const char* name;
    change_option option;
    std::string value;
    std::string message;
};

TEST_F(TemplatePasses, RejectedValues)
{
    std::string seventeen;
    for (int i = 1; i <= 16; ++i)
        seventeen += "%{D1}";
    const std::string invalid = "(S) ERROR:Invalid field specification in command option ";
    const std::string invalid_in = "(S) ERROR:Invalid field specification in command option in ";
    const std::string tail = ". Command aborted.";
    const std::string whole_f = "(S) ERROR: Invalid format in usage of -F '%{F*}' or -F '%{f*}'. Command aborted.";
    const std::string whole_d = "(S) ERROR: Invalid format in usage of -F '%{D*}' or -F '%{d*}'. Command aborted.";
    auto number = [](int message, const std::string& n) {
        return "FM00" + std::to_string(message) + "(S) ERROR: " + n + " invalid field number. Command aborted.";
    };
    const std::vector<error_case> cases = {
        {"field 0", OPTION_D, "%{D0}", number(83, "0")},
        {"no number", OPTION_D, "%{D}", number(83, "0")},
        {"negative number", OPTION_D, "A.%{d-2}", number(83, "-2")},
        {"field 33", OPTION_D, "%{D33}", number(83, "33")},
        {"field 33 in -F", OPTION_F, "/%{f33}", "FM0103(S) ERROR: 33 invalid field number. Command aborted."},
        {"a huge number", OPTION_F, "/%{f99999999999}", "FM0103(S) ERROR: 2147483647 invalid field number. Command aborted."},
        {"star in -D", OPTION_D, "%{D*}", number(83, "0")},
        {"bad letter", OPTION_D, "%{X1}", "FM0082" + invalid + "%{X1}" + tail},
        {"bad letter in -F", OPTION_F, "/a/%{x1}", "FM0098" + invalid + "/a/%{x1}" + tail},
        {"no letter", OPTION_D, "%{}", "FM0082" + invalid + "%{}" + tail},
        {"value ends after %{", OPTION_F, "/a%{", "FM0098" + invalid + "/a%{" + tail},
        {"seventeenth reference, before its letter", OPTION_D, seventeen + "%{X1}",
         "FM0081" + invalid + seventeen + "%{X1}" + tail},
        {"seventeenth reference in -F", OPTION_F, seventeen + "%{D1}", "FM0097" + invalid + seventeen + "%{D1}" + tail},
        {"slash inside a reference", OPTION_D, "%{D1/x}", "FM0084" + invalid_in + "%{D1/x}" + tail},
        {"slash inside a reference in -F", OPTION_F, "%{D1/x}", "FM0104" + invalid_in + "%{D1/x}" + tail},
        {"dot inside a reference", OPTION_D, "%{D1.x}", "FM0084" + invalid_in + "%{D1.x}" + tail},
        {"the reference pass comes first", OPTION_D, "%{D99.x}", number(83, "99")},
        {"the first bad reference from the left", OPTION_D, "%{D1.x}%{D0}", number(83, "0")},
        {"second %{f*}", OPTION_F, "%{f*}%{f*}", "FM0099" + whole_f},
        {"second %{F*}", OPTION_F, "%{F*}/%{F*}", "FM0100" + whole_f},
        {"second %{d*}", OPTION_F, "%{d*}%{d*}", "FM0101" + whole_d},
        {"second %{D*}", OPTION_F, "/%{D*}/%{D*}", "FM0102" + whole_d},
        {"a % without {", OPTION_D, "A%B", "FM0084" + invalid_in + "A%B" + tail},
        {"a % at the end", OPTION_F, "/a/%", "FM0104" + invalid_in + "/a/%" + tail},
        {"a doubled %", OPTION_D, "%%{D1}", "FM0084" + invalid_in + "%%{D1}" + tail},
        {"a ; would split the map line", OPTION_D, "%{D1};X", "FM0084" + invalid_in + "%{D1};X" + tail},
        {"a ; in -F", OPTION_F, "/a;b", "FM0104" + invalid_in + "/a;b" + tail},
        {"a line end in -F", OPTION_F, "/a\nb", "FM0104" + invalid_in + "/a\nb" + tail},
        {"no closing brace", OPTION_D, "X.%{D1", "FM0084" + invalid_in + "X.%{D1" + tail},
        {"no closing brace in -F", OPTION_F, "/x/%{f2", "FM0104" + invalid_in + "/x/%{f2" + tail},
        {"whole name with a numbered reference", OPTION_F, "/x/%{d*}/%{D1}",
         "FM0104" + invalid_in + "/x/%{d*}/%{D1}" + tail},
        {"numbered reference before a whole name", OPTION_F, "%{F1}%{f*}", "FM0104" + invalid_in + "%{F1}%{f*}" + tail},
        {"two different whole-name forms", OPTION_F, "%{d*}%{D*}", "FM0104" + invalid_in + "%{d*}%{D*}" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        int status = -1;
        try {
            parse_field_references(c.value, c.option);
            build_format_string(c.value, c.option);
        } catch (const run_end& end) {
            status = end.status;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), banner(c.message));
        EXPECT_EQ(status, 2);
    }
}

struct text_case {
    std::string in;
    std::string out;
};

TEST(TextFunctions, VariablesKeepTheirCase)
{
    const std::vector<text_case> cases = {
        {"&ENV.", "${ENV}"},   {"&HLQ.DATA", "${HLQ}DATA"}, {"X&A&B.", "X${A}${B}"}, {"&.B", "${.B}"},
        {"PLAIN", "PLAIN"},    {"", ""},                   {"A&", "A${}"},         {"&", "${}"},
        {"Pay&Env.x", "Pay${Env}x"}, {"A.&B", "A&B"},      {"&&A.", "${&A}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(cnv_variable_in_dataset(c.in), c.out);
    }
}

TEST(TextFunctions, VariablesInLowerCaseField)
{
    const std::vector<text_case> cases = {
        {"&HLQ.DATA", "${HLQ}data"}, {"PAY&Env.", "pay${Env}"}, {"X&A&B.", "x${A}${B}"},
        {"ABC", "abc"},              {"", ""},                  {"A&", "a${}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(cnv_variable_in_dataset_for_lowercase_field(c.in), c.out);
    }
}

TEST(TextFunctions, UpperCaseInPlace)
{
    const std::vector<text_case> cases = {
        {"a$b", "A$B"}, {"/u01/${env}", "/U01/${ENV}"}, {"a1-_.+b", "A1-_.+B"}, {"&env.", "&ENV."}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        EXPECT_EQ(&change_case_upper(text), &text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(TextFunctions, LowerCaseInPlaceSparesDollarVariables)
{
    const std::vector<text_case> cases = {
        {"/U01/${ENV}/DATA", "/u01/${ENV}/data"},
        {"/U01/$HOME/DATA", "/u01/$HOME/data"},
        {"A$B.C", "a$B.c"},
        {"&ENV.", "&env."},
        {"X$ABC", "x$ABC"},
        {"$A$B/C", "$A$B/c"},
        {"A1-_+B", "a1-_+b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        EXPECT_EQ(&change_case_lower(text), &text);
        EXPECT_EQ(text, c.out);
    }
}

// End to end: one entry (or a few), one template, the map that comes out or
// the message that ends the run.
struct rebuild_case {
    rebuild_case(std::string n, std::string m, std::vector<std::string> a, std::optional<std::string> w,
                 std::string e = "", int s = 0)
        : name(std::move(n)), map(std::move(m)), args(std::move(a)), written(std::move(w)), err(std::move(e)),
          status(s)
    {
    }
    std::string name;
    std::string map;
    std::vector<std::string> args;  // after "-i in.map", before "-o out.map"
    std::optional<std::string> written;
    std::string err;
    int status;
};

void check(const rebuild_case& c)
{
    expect_run({c.name, {{"in.map", c.map}}, joined(joined({"-i", "in.map"}, c.args), {"-o", "out.map"}), "", c.err,
                c.status, {{"out.map", c.written}}});
}

std::string line(const std::string& ds, const std::string& path, const std::string& gdg = "0")
{
    return ds + ";CAT;FS;" + path + ";;" + gdg + ";\n";
}

const std::string payroll = line("PROD.PAYROLL.MASTER", "/u01/data/file.dat");
const std::string env = line("PROD.&ENV..PAYROLL", "/U01/$HOME/DATA");

TEST(Rebuild, DatasetNameFromTemplate)
{
    const std::vector<rebuild_case> cases = {
        {"upper and lower qualifiers", payroll, {"-D", "%{D1}.NEW.%{d3}"},
         line("PROD.NEW.master", "/u01/data/file.dat")},
        {"a later reference sees the converted qualifier", line("abc.x", "/a"), {"-D", "%{d1}.%{D1}"},
         line("abc.ABC", "/a")},
        {"an upper-case component", payroll, {"-D", "X.%{F2}"}, line("X.DATA", "/u01/data/file.dat")},
        {"a lower-case component", env, {"-D", "X.%{f1}.%{F3}"}, line("X.u01.DATA", "/U01/$HOME/DATA")},
        {"a variable keeps its & form", env, {"-D", "%{D2}.X"}, line("&ENV..X", "/U01/$HOME/DATA")},
        {"a variable lowered like the rest", env, {"-D", "%{d2}.X"}, line("&env..X", "/U01/$HOME/DATA")},
        {"a generation qualifier", line("A.B(+1)", "/g", "3"), {"-D", "%{D1}.%{D3}"}, line("A.+1", "/g", "3")},
        {"no reference: the literal value", payroll, {"-D", "NEW.NAME"}, line("NEW.NAME", "/u01/data/file.dat")},
        {"empty value: empty dataset name", payroll, {"-D", ""}, line("", "/u01/data/file.dat")},
        {"only the selected entries", payroll + env, {"-d", "&", "-D", "%{D3}"},
         payroll + line("PAYROLL", "/U01/$HOME/DATA")},
        {"every selected entry with its own qualifiers", payroll + env, {"-D", "%{d3}.%{D1}"},
         line("master.PROD", "/u01/data/file.dat") + line("payroll.PROD", "/U01/$HOME/DATA")},
        {"a rebuilt name over 64 characters", line("ABCDEFGHIJKLMNOPQRSTUVWXYZ.B", "/p"),
         {"-D", "%{D1}%{D1}.%{D1}"}, std::nullopt,
         banner("FM0079(S) ERROR dataset name ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ."
                "ABCDEFGHIJKLMNOPQRSTUVWXYZ exceedes the limit of 64. Command aborted."),
         2},
        {"a rebuilt name that would read as a comment", line("A.#X", "/p"), {"-D", "%{D2}"}, std::nullopt,
         banner("FM0084(S) ERROR:Invalid field specification in command option in %{D2}. Command aborted."), 2},
        {"a rebuilt name that would read as an empty line", line("A.\rX", "/p"), {"-D", "%{D2}.Y"}, std::nullopt,
         banner("FM0084(S) ERROR:Invalid field specification in command option in %{D2}.Y. Command aborted."), 2},
        {"a # after the start is text", line("A.#X", "/p"), {"-D", "Y.%{D2}"}, line("Y.#X", "/p")},
        {"a rebuilt name of 33 parts", payroll, {"-D", std::string(32, '.')}, std::nullopt,
         banner("FM0028(S) ERROR dataset " + std::string(32, '.') +
                " exceedes the imposed limit on number of fields 32. Command aborted."),
         2},
        {"a rebuilt name whose 33rd part begins at a bracket", payroll, {"-D", std::string(31, '.') + "(X)"},
         std::nullopt,
         banner("FM0030(S) ERROR dataset " + std::string(31, '.') +
                "(X) exceedes the imposed limit on number of fields 32. Command aborted."),
         2},
        {"a rebuilt name of 32 parts", payroll, {"-D", std::string(31, '.')},
         line(std::string(31, '.'), "/u01/data/file.dat")},
        {"a rebuilt name of 64 characters", line("ABCDEFGHIJKLMNOPQRSTUVWXYZ.B", "/p"),
         {"-D", "%{D1}%{D1}.ABCDEFGHIJK"},
         line("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ.ABCDEFGHIJK", "/p")},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Rebuild, PathnameFromTemplate)
{
    std::string many_parts, many_path;
    for (char c = 'A'; c < 'A' + 26; ++c) {
        many_parts += std::string(many_parts.empty() ? "" : ".") + c;
        many_path += std::string("/") + static_cast<char>(c - 'A' + 'a');
    }
    for (char c = '0'; c < '6'; ++c) {
        many_parts += std::string(".") + c;
        many_path += std::string("/") + c;
    }
    const std::string long_prefix(1000, 'x');
    const std::vector<rebuild_case> cases = {
        {"whole dataset in lower case", env, {"-F", "/data/%{d*}"}, line("PROD.&ENV..PAYROLL", "/data/prod/${ENV}/payroll")},
        {"whole dataset in upper case", env, {"-F", "/data/%{D*}"}, line("PROD.&ENV..PAYROLL", "/data/PROD/${ENV}/PAYROLL")},
        {"a variable qualifier", env, {"-F", "/data/%{D2}"}, line("PROD.&ENV..PAYROLL", "/data/${ENV}")},
        {"a variable qualifier, lower case around it", line("PAY&Env..X", "/p"), {"-F", "/data/%{d1}/%{d2}"},
         line("PAY&Env..X", "/data/pay${Env}/x")},
        // A variable ends at the "." behind its name, which is not written.
        {"variables one after another in a qualifier", line("P.&A.&B.X", "/p"), {"-F", "/q/%{d*}"},
         line("P.&A.&B.X", "/q/p/${A}${B}x")},
        {"variables one after another, case kept", line("P.&A.&B.X", "/p"), {"-F", "/q/%{D2}"},
         line("P.&A.&B.X", "/q/${A}${B}X")},
        {"a whole name beside a numbered reference", line("A&(B)", "/p"), {"-F", "/v/%{D1}/%{d*}"}, std::nullopt,
         banner("FM0104(S) ERROR:Invalid field specification in command option in /v/%{D1}/%{d*}. Command aborted."),
         2},
        {"a qualifier ending in & gives ${}", line("A&(B)", "/p"), {"-F", "/v/%{D1}"}, line("A&(B)", "/v/A${}")},
        {"a component in lower case", payroll, {"-F", "/new/%{f3}"}, line("PROD.PAYROLL.MASTER", "/new/file.dat")},
        {"a component in upper case", payroll, {"-F", "/new/%{F2}/%{d3}"}, line("PROD.PAYROLL.MASTER", "/new/DATA/master")},
        {"whole pathname in upper case", payroll, {"-F", "%{F*}"}, line("PROD.PAYROLL.MASTER", "/U01/DATA/FILE.DAT")},
        {"whole pathname in lower case keeps $ variables", env, {"-F", "%{f*}"},
         line("PROD.&ENV..PAYROLL", "/u01/$HOME/data")},
        {"the old leading / stays", line("X", "/A/B"), {"-F", "/x%{f*}"}, line("X", "/x/a/b")},
        {"whole dataset in lower case keeps a $-run to its part's end", line("SYS$AB.X$Y}Z(+1)", "/p"),
         {"-F", "/d/%{d*}"}, line("SYS$AB.X$Y}Z(+1)", "/d/sys$AB/x$Y}z/+1/")},
        {"an empty last qualifier leaves a trailing /", line("A.B(+1)", "/g", "2"), {"-F", "/data/%{D*}"},
         line("A.B(+1)", "/data/A/B/+1/", "2")},
        {"all 32 qualifiers are joined", line(many_parts, "/p"), {"-F", "/%{d*}"}, line(many_parts, many_path)},
        {"no reference: the literal value", payroll, {"-F", "/fixed/name"}, line("PROD.PAYROLL.MASTER", "/fixed/name")},
        {"empty value: empty pathname", payroll, {"-F", ""}, line("PROD.PAYROLL.MASTER", "")},
        {"a rebuilt pathname over 1024 characters", line("X", "/abcdefghijklmnopqrstuvwxyz"),
         {"-F", long_prefix + "%{f*}"}, std::nullopt,
         banner("FM0095(S) ERROR mapped pathname " + long_prefix +
                "/abcdefghijklmnopqrstuvwxyz exceedes the limit of 1024. Command aborted."),
         2},
    };
    for (const auto& c : cases)
        check(c);
}

// %{F*} converts the whole old pathname to upper case, wherever it stands
// in the value.
TEST(Rebuild, WholePathnameInUpperCaseAmidText)
{
    const std::vector<rebuild_case> cases = {
        {"after a prefix", line("X", "/a/b.c/$home/x"), {"-F", "/new%{F*}"}, line("X", "/new/A/B.C/$HOME/X")},
        {"before a suffix", line("X", "/a/b.c"), {"-F", "%{F*}.bak"}, line("X", "/A/B.C.bak")},
        {"beside -D", line("A.B", "/lower/Mixed"), {"-D", "N.%{f2}", "-F", "/u%{F*}"},
         line("N.mixed", "/u/LOWER/MIXED")},
    };
    for (const auto& c : cases)
        check(c);
}

// In a whole dataset name "(" and ")" join the parts as "." does, in either
// case and around a variable.
TEST(Rebuild, ParenthesesOfAWholeDatasetNameBecomeSlashes)
{
    const std::vector<rebuild_case> cases = {
        {"upper case", line("A(B)C.D", "/p"), {"-F", "/g/%{D*}"}, line("A(B)C.D", "/g/A/B/C/D")},
        {"lower case", line("A(B)C.D", "/p"), {"-F", "/g/%{d*}"}, line("A(B)C.D", "/g/a/b/c/d")},
        {"a generation in lower case", line("GDG.BASE(0)", "/p"), {"-F", "/g/%{d*}"},
         line("GDG.BASE(0)", "/g/gdg/base/0/")},
        {"a generation behind a $-run", line("A$X.B(+2)", "/p"), {"-F", "/g/%{d*}"},
         line("A$X.B(+2)", "/g/a$X/b/+2/")},
    };
    for (const auto& c : cases)
        check(c);
}

// A line end would split the line of the map that the new name goes into.
TEST(Rebuild, LineEndInATemplateIsRefused)
{
    const std::vector<rebuild_case> cases = {
        {"-D", payroll, {"-D", "NEW\nNAME"}, std::nullopt,
         banner("FM0084(S) ERROR:Invalid field specification in command option in NEW\nNAME. Command aborted."), 2},
        {"-D, behind a reference", payroll, {"-D", "%{D1}\n"}, std::nullopt,
         banner("FM0084(S) ERROR:Invalid field specification in command option in %{D1}\n. Command aborted."), 2},
        {"-F", payroll, {"-F", "/x\n/y"}, std::nullopt,
         banner("FM0104(S) ERROR:Invalid field specification in command option in /x\n/y. Command aborted."), 2},
        {"-F with a whole name", payroll, {"-F", "%{f*}\n"}, std::nullopt,
         banner("FM0104(S) ERROR:Invalid field specification in command option in %{f*}\n. Command aborted."), 2},
        {"not judged while nothing is selected", payroll, {"-d", "NOPE", "-F", "/x\n/y"}, payroll},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Rebuild, AbsentFieldEndsTheRun)
{
    auto absent = [](int message, const char* kind, const std::string& ref, const std::string& ds) {
        return banner((message < 100 ? "FM00" : "FM0") + std::to_string(message) + "(S) ERROR:Specified " + kind + " field %{" + ref +
                      "} does not exist for dataset " + ds + ". Command aborted.");
    };
    const std::string abc = line("A.B.C", "/u01/data");
    const std::vector<rebuild_case> cases = {
        {"-D %{D4}", abc, {"-D", "%{D4}"}, std::nullopt, absent(86, "dataset", "D4", "A.B.C"), 2},
        {"-D %{d4}", abc, {"-D", "X.%{d4}"}, std::nullopt, absent(88, "dataset", "d4", "A.B.C"), 2},
        {"-D %{F3}", abc, {"-D", "%{F3}"}, std::nullopt, absent(90, "pathname", "F3", "A.B.C"), 2},
        {"-D %{f3}", abc, {"-D", "%{D1}.%{f3}"}, std::nullopt, absent(92, "pathname", "f3", "A.B.C"), 2},
        {"-F %{D4}", abc, {"-F", "/x/%{D4}"}, std::nullopt, absent(107, "dataset", "D4", "A.B.C"), 2},
        {"-F %{d4}", abc, {"-F", "/x/%{d4}"}, std::nullopt, absent(110, "dataset", "d4", "A.B.C"), 2},
        {"-F %{F9}", abc, {"-F", "/x/%{F9}"}, std::nullopt, absent(112, "pathname", "F9", "A.B.C"), 2},
        {"-F %{f9}", abc, {"-F", "/x/%{f9}"}, std::nullopt, absent(114, "pathname", "f9", "A.B.C"), 2},
        {"a pathname without components", line("A", ""), {"-F", "%{f1}"}, std::nullopt,
         absent(114, "pathname", "f1", "A"), 2},
        {"-F names the dataset as rebuilt by -D", abc, {"-D", "NEW.NAME", "-F", "/x/%{f9}"}, std::nullopt,
         absent(114, "pathname", "f9", "NEW.NAME"), 2},
        {"the first absent reference from the left", abc, {"-D", "%{D5}.%{D4}"}, std::nullopt,
         absent(86, "dataset", "D5", "A.B.C"), 2},
        {"the second entry lacks the field", line("A.B", "/p") + line("A", "/q"), {"-D", "%{D2}"}, std::nullopt,
         absent(86, "dataset", "D2", "A"), 2},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Rebuild, DatasetAndPathnameTogether)
{
    const std::vector<rebuild_case> cases = {
        {"-F takes the qualifiers as read", line("PROD.PAYROLL.MASTER", "/p"), {"-D", "NEW.%{D3}", "-F", "/x/%{D2}"},
         line("NEW.MASTER", "/x/PAYROLL")},
        {"-F sees a qualifier converted by -D", env, {"-D", "%{d2}.X", "-F", "/x/%{D2}"},
         line("&env..X", "/x/${env}")},
        {"the whole dataset sees it too", env, {"-D", "%{d2}.X", "-F", "/x/%{D*}"},
         line("&env..X", "/x/PROD/${env}/PAYROLL")},
        {"the whole dataset sees it in an entry after the first", payroll + env, {"-D", "%{d2}.X", "-F", "/x/%{D*}"},
         line("payroll.X", "/x/PROD/PAYROLL/MASTER") + line("&env..X", "/x/PROD/${env}/PAYROLL")},
        {"-D does not see -F", payroll, {"-F", "/a/b", "-D", "%{F3}"}, line("FILE.DAT", "/a/b")},
        {"-G beside a whole-name -F, on every entry", payroll + env, {"-F", "/n/%{d*}", "-G", "3"},
         line("PROD.PAYROLL.MASTER", "/n/prod/payroll/master", "3") +
             line("PROD.&ENV..PAYROLL", "/n/prod/${ENV}/payroll", "3")},
        {"-T, -C and -G beside them", payroll, {"-T", "VS", "-D", "%{D2}", "-C", "NEWCAT", "-F", "/v/%{f3}", "-G", "2"},
         "PAYROLL;NEWCAT;VS;/v/file.dat;;2;\n"},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(Rebuild, ValuesAreJudgedOnlyWhenAnEntryIsSelected)
{
    const std::vector<rebuild_case> cases = {
        {"a bad -D with nothing selected", payroll, {"-d", "NOPE", "-D", "%{X1}"}, payroll},
        {"a bad -F with nothing selected", payroll, {"-d", "NOPE", "-F", "%{d*}%{d*}"}, payroll},
        {"a bad -D with a selected entry", payroll, {"-D", "%{X1}"}, std::nullopt,
         banner("FM0082(S) ERROR:Invalid field specification in command option %{X1}. Command aborted."), 2},
        {"a bad -F after a good -D", payroll, {"-D", "A", "-F", "%{d*}%{d*}"}, std::nullopt,
         banner("FM0101(S) ERROR: Invalid format in usage of -F '%{D*}' or -F '%{d*}'. Command aborted."), 2},
        {"a bad -F reference number", payroll, {"-F", "/%{F0}"}, std::nullopt,
         banner("FM0103(S) ERROR: 0 invalid field number. Command aborted."), 2},
        {"a stray % in -F", payroll, {"-F", "/50%"}, std::nullopt,
         banner("FM0104(S) ERROR:Invalid field specification in command option in /50%. Command aborted."), 2},
    };
    for (const auto& c : cases)
        check(c);
}

}  // namespace
