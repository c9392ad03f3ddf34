// trel-import's readers as plain functions of their input: what each form
// defines, the entry line of the listing, the names and the form detection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import.h"
#include "import_fixtures.h"
#include "listing_entry.h"

namespace {

std::string shown(const import_result& r)
{
    std::string s;
    for (const auto& d : r.datasets) {
        s += d.name + " " + std::to_string(static_cast<int>(d.kind)) + " " + std::to_string(d.limit) + " " +
             std::to_string(d.avg) + "/" + std::to_string(d.max) + " " + d.catalog + " @" +
             std::to_string(d.pos.line);
        if (!d.data_component.empty())
            s += " data " + d.data_component;
        s += "\n";
    }
    for (const auto& c : r.components)
        s += "component " + c.name + " " + std::to_string(c.avg) + "/" + std::to_string(c.max) + "\n";
    for (const auto& f : r.files)
        s += "file " + f.file + " " + f.dsname + (f.remote ? " remote" : "") + " @" + std::to_string(f.pos.line) + "\n";
    return s;
}

TEST(ImportReaders, Listing)
{
    import_input in{"l", listing_fixture, {}};
    import_result r;
    read_listing(in, r);
    EXPECT_EQ(shown(r), "PROD.PAY.HIST 3 5 -1/-1 UCAT.PROD @5\n"
                        "PROD.PAY.HIST.G0001V00 0 -1 -1/-1 UCAT.PROD @14\n"
                        "PROD.PAY.HIST.G0002V00 0 -1 -1/-1 UCAT.PROD @20\n"
                        "PROD.PAY.INPUT 0 -1 -1/-1 UCAT.PROD @22\n"
                        "PROD.CUST.KSDS 1 -1 -1/-1 UCAT.PROD @24 data PROD.CUST.KSDS.DAT\n"
                        "PROD.CUST.PATH 2 -1 -1/-1 UCAT.PROD @49\n"
                        "PROD.ACCT.ESDS 1 -1 -1/-1 UCAT.PROD @51 data PROD.ACCT.ESDS.DATA\n"
                        "component PROD.CUST.KSDS.DAT 200/400\n"
                        "component PROD.CUST.AIX.DATA 40/100\n"
                        "component PROD.ACCT.ESDS.DATA 80/80\n");
}

TEST(ImportReaders, Deck)
{
    import_input in{"d", deck_fixture, {}};
    import_result r;
    read_deck(in, r);
    EXPECT_EQ(shown(r), "PROD.CUST.KSDS 1 -1 200/400  @8\n"
                        "PROD.ACCT.ESDS 1 -1 80/80  @15\n"
                        "PROD.PAY.HIST 3 5 -1/-1  @17\n"
                        "PROD.PAY.BIG 3 255 -1/-1  @18\n"
                        "PROD.PAY.HIST.G0001V00 0 -1 -1/-1  @19\n"
                        "PROD.LINEAR 1 -1 -1/-1  @20\n"
                        "PROD.CUST.PATH 2 -1 -1/-1  @21\n"
                        "PROD.SPLIT.NAME 1 -1 10/20  @22\n");
}

TEST(ImportReaders, CsdAndFct)
{
    import_result r;
    import_input csd{"c", csd_fixture, {}};
    read_csd(csd, r);
    import_input list{"l", csd_list_fixture, {}};
    read_csd(list, r);
    import_input fct{"f", fct_fixture, {}};
    read_fct(fct, r, "DFHFCT");
    EXPECT_EQ(shown(r), "file CLAIMCIF PROD.CLAIM.CIF @2\n"
                        "file CLAIMIDX PROD.CLAIM.IDX @5\n"
                        "file NODSN  @7\n"
                        "file CLAIMHST PROD.CLAIM.HIST @9\n"
                        "file RMTFILE  remote @10\n"
                        "file CLAIMCIF PROD.CLAIM.CIF @3\n"
                        "file CLAIMHST PROD.CLAIM.HIST @11\n"
                        "file CUSTFILE PROD.CUST.KSDS @4\n"
                        "file ACCTFILE PROD.ACCT.ESDS @7\n"
                        "file RMTFILE  remote @9\n"
                        "file NODSN  @10\n");
}

TEST(ImportReaders, EntryLine)
{
    struct entry_case {
        const char* line;
        bool entry;
        const char* name;
    };
    const std::vector<entry_case> cases = {
        {"0NONVSAM ------- A.B", true, "A.B"},
        {"0GDG BASE ------ A.G", true, "A.G"},
        {"   DATA ------- A.K.DATA", true, "A.K.DATA"},
        {"CLUSTER ------- A.K", true, "A.K"},
        {"                    CLUSTER ---------------2", false, ""},
        {"        DATA-----A.K.DATA", false, ""},
        {"0NONVSAM -- A.B", false, ""},
        {"1SYSTEM SERVICES      PAGE 2", false, ""},
    };
    for (const auto& c : cases) {
        listing_type type;
        std::string_view name;
        EXPECT_EQ(listing_entry_line(c.line, type, name), c.entry) << c.line;
        if (c.entry) {
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

TEST(ImportReaders, Names)
{
    EXPECT_TRUE(is_dataset_name("SYS1.PARMLIB"));
    EXPECT_TRUE(is_dataset_name("$A.#B.@C-1"));
    EXPECT_FALSE(is_dataset_name("A.B;C"));
    EXPECT_FALSE(is_dataset_name("A..B"));
    EXPECT_FALSE(is_dataset_name("A.1B"));
    EXPECT_FALSE(is_dataset_name("A.NINECHARS"));
    EXPECT_TRUE(is_dataset_name("AAAAAAAA.BBBBBBBB.CCCCCCCC.DDDDDDDD.EEEEEEEE"));
    EXPECT_FALSE(is_dataset_name("AAAAAAAA.BBBBBBBB.CCCCCCCC.DDDDDDDD.EEEEEEE.F"));
    EXPECT_EQ(generation_base("A.B.G0001V00"), "A.B");
    EXPECT_EQ(generation_base("A.B.G001V00"), "");
    EXPECT_EQ(generation_base("G0001V00"), "");
}

TEST(ImportReaders, Forms)
{
    struct form_case {
        const char* name;
        std::string text;
        bool known;
        input_form form;
    };
    const std::vector<form_case> cases = {
        {"listing", listing_fixture, true, input_form::listing},
        {"deck", deck_fixture, true, input_form::deck},
        {"csd", csd_fixture, true, input_form::csd},
        {"csd list", csd_list_fixture, true, input_form::csd},
        {"fct", fct_fixture, true, input_form::fct},
        {"names", "A.B\nC.D(+1)\n", true, input_form::names},
        {"csv", "dataset,path\nA.B,/x\n", true, input_form::csv},
        {"listcat job", "//J JOB\n//S EXEC PGM=X\n//SYSIN DD *\n LISTCAT ALL\n", true, input_form::deck},
        {"a cluster's FILE parameter", " DEFINE CLUSTER (NAME(A.B) -\n   FILE(VOLDD) -\n   VOLUMES(V1))\n", true,
         input_form::deck},
        {"prose", "a few words\n", false, input_form::listing},
    };
    for (const auto& c : cases) {
        input_form form = input_form::listing;
        EXPECT_EQ(detect_form(c.text, form), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(form, c.form) << c.name;
        }
    }
}

}  // namespace
