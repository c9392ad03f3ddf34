// Small inputs in the mainframe's own forms, written for trel-import's
// tests: a catalog listing with its page headers, a job around catalog
// utility commands, batch CSD utility input and LIST output, DFHFCT macro
// source, a name list and a CSV file.
#pragma once

#include <string>

// GDG base with two generations, a plain dataset, a key-sequenced cluster
// whose DATA component (named .DAT) has its sizes behind a page header, its
// index and alternate index, a path, and the report's closing counts.
inline const std::string listing_fixture = R"(1SYSTEM SERVICES                                           TIME: 10:15:32        01/03/27     PAGE      1
0
  LISTCAT LEVEL(PROD) ALL
0LISTING FROM CATALOG -- UCAT.PROD
0GDG BASE ------ PROD.PAY.HIST
      IN-CAT --- UCAT.PROD
      HISTORY
        DATASET-OWNER-----(NULL)     CREATION--------2026.101
      ATTRIBUTES
        LIMIT------------------5     SCRATCH     NOEMPTY LIFO
      ASSOCIATIONS
        NONVSAM--PROD.PAY.HIST.G0001V00
        NONVSAM--PROD.PAY.HIST.G0002V00
0NONVSAM ------- PROD.PAY.HIST.G0001V00
      IN-CAT --- UCAT.PROD
      HISTORY
        DATASET-OWNER-----(NULL)     CREATION--------2026.102
      ASSOCIATIONS
        GDG------PROD.PAY.HIST
0NONVSAM ------- PROD.PAY.HIST.G0002V00
      IN-CAT --- UCAT.PROD
0NONVSAM ------- PROD.PAY.INPUT
      IN-CAT --- UCAT.PROD
0CLUSTER ------- PROD.CUST.KSDS
      IN-CAT --- UCAT.PROD
      HISTORY
        DATASET-OWNER-----(NULL)     CREATION--------2026.101
      ASSOCIATIONS
        DATA-----PROD.CUST.KSDS.DAT
        INDEX----PROD.CUST.KSDS.IDX
        AIX------PROD.CUST.AIX
   DATA ------- PROD.CUST.KSDS.DAT
      IN-CAT --- UCAT.PROD
      HISTORY
        DATASET-OWNER-----(NULL)     CREATION--------2026.101
1SYSTEM SERVICES                                           TIME: 10:15:32        01/03/27     PAGE      2
0
      ATTRIBUTES
        KEYLEN-----------------8     AVGLRECL-------------200     BUFSPACE-----------37376     CISIZE--------------18432
        RKP--------------------0     MAXLRECL-------------400     EXCPEXIT----------(NULL)     CI/CA-----------------45
   INDEX ------ PROD.CUST.KSDS.IDX
      IN-CAT --- UCAT.PROD
0AIX ----------- PROD.CUST.AIX
      IN-CAT --- UCAT.PROD
   DATA ------- PROD.CUST.AIX.DATA
      ATTRIBUTES
        KEYLEN----------------20     AVGLRECL--------------40     BUFSPACE------------4096
        RKP--------------------4     MAXLRECL-------------100
0PATH ---------- PROD.CUST.PATH
      IN-CAT --- UCAT.PROD
0CLUSTER ------- PROD.ACCT.ESDS
      IN-CAT --- UCAT.PROD
      ASSOCIATIONS
        DATA-----PROD.ACCT.ESDS.DATA
   DATA ------- PROD.ACCT.ESDS.DATA
      ATTRIBUTES
        KEYLEN-----------------0     AVGLRECL--------------80     BUFSPACE------------8192
        RKP--------------------0     MAXLRECL--------------80
1SYSTEM SERVICES                                           TIME: 10:15:32        01/03/27     PAGE      3
0         THE NUMBER OF ENTRIES PROCESSED WAS:
                    AIX -------------------1
                    CLUSTER ---------------2
                    DATA ------------------3
                    GDG -------------------1
                    INDEX -----------------1
                    NONVSAM ---------------3
                    PATH ------------------1
                    TOTAL ----------------12
)";

// The map that the listing gives with the default path.
inline const std::string listing_map =
    "PROD.PAY.HIST;UCAT.PROD;FS;/data/prod/pay/hist;;5;\n"
    "PROD.PAY.INPUT;UCAT.PROD;FS;/data/prod/pay/input;;0;\n"
    "PROD.CUST.KSDS;UCAT.PROD;VS;/data/prod/cust/ksds;;0;\n"
    "PROD.CUST.PATH;UCAT.PROD;VS;/data/prod/cust/path;;0;\n"
    "PROD.ACCT.ESDS;UCAT.PROD;VS;/data/prod/acct/esds;;0;\n";

// A job: DELETE and SET MAXCC around the definitions, comments, both
// continuations, abbreviations, sizes at cluster and DATA level and split
// by blanks or commas, lower case, a limit over 99 and a linear cluster.
inline const std::string deck_fixture = R"(//DEFVSAM  JOB (ACCT),'DEFINE FILES',CLASS=A
//STEP1    EXEC PGM=UTILITY
//SYSPRINT DD SYSOUT=*
//SYSIN    DD *
  /* the customer master file */
  DELETE PROD.CUST.KSDS CLUSTER PURGE
  SET MAXCC = 0
  DEFINE CLUSTER (NAME(PROD.CUST.KSDS) -
         INDEXED KEYS(8 0) -
         RECORDSIZE(200 400) -   /* average, maximum */
         VOLUMES(VOL001)) -
    DATA (NAME(PROD.CUST.KSDS.DATA)) -
    INDEX (NAME(PROD.CUST.KSDS.INDEX))
  IF LASTCC = 0 THEN -
  DEF CL (NAME(PROD.ACCT.ESDS) NONINDEXED) -
      DATA (NAME(PROD.ACCT.ESDS.DATA) RECSZ(80,80))
  DEFINE GENERATIONDATAGROUP (NAME(PROD.PAY.HIST) LIMIT(5) SCRATCH)
  DEFINE GDG(NAME(PROD.PAY.BIG) LIMIT(255))
  define nonvsam (name(PROD.PAY.HIST.G0001V00) devt(3390) vol(VOL001))
  DEFINE CLUSTER (NAME(PROD.LINEAR) LINEAR)
  DEFINE PATH (NAME(PROD.CUST.PATH) PATHENTRY(PROD.CUST.AIX))
  DEFINE CLUSTER (NAME(PROD.SPLIT.NA+
               ME) RECSZ(10 20))
/*
//
)";

// Several attributes a line, mixed case, comment lines, a file without a
// dataset, another resource's DSNAME, a remote file, other commands.
inline const std::string csd_fixture = R"(* Files of the claims system
DEFINE FILE(CLAIMCIF) GROUP(DEMOGRP)
       DSNAME(PROD.CLAIM.CIF) RECORDFORMAT(V)
       DESCRIPTION(Claims master file (current))
Define File(Claimidx) Group(Demogrp)
       DSname(prod.claim.idx)
DEFINE FILE(NODSN) GROUP(DEMOGRP) DESCRIPTION(dataset from the job)
DEFINE TDQUEUE(LOGQ) GROUP(DEMOGRP) TYPE(EXTRA) DSNAME(PROD.CLAIM.LOG)
DEFINE FILE(CLAIMHST) GROUP(DEMOGRP) DSNAME(PROD.CLAIM.HIST)
DEFINE FILE(RMTFILE) GROUP(DEMOGRP) REMOTESYSTEM(SYSB) REMOTENAME(CLAIMS)
* DEFINE FILE(OLDFILE) GROUP(DEMOGRP)
*        DSNAME(PROD.CLAIM.OLD)
ADD GROUP(DEMOGRP) LIST(DEMOLIST)
)";

// The LIST output's layout: each object's attributes under headings, empty
// values shown as ().
inline const std::string csd_list_fixture = R"(  LIST GROUP(DEMOGRP) OBJECTS
 GROUP: DEMOGRP
  FILE(CLAIMCIF)         GROUP(DEMOGRP)
  DESCRIPTION(Claims master file)
   VSAM-PARAMETERS
  DSNAME(PROD.CLAIM.CIF) PASSWORD()  RLSACCESS(NO)  LSRPOOLNUM(1)
   REMOTE-ATTRIBUTES
  REMOTESYSTEM()         REMOTENAME()
  PROGRAM(CLAIMPGM)      GROUP(DEMOGRP)
  LANGUAGE(COBOL)
  FILE(CLAIMHST)         GROUP(DEMOGRP)
   VSAM-PARAMETERS
  DSNAME(PROD.CLAIM.HIST) PASSWORD()
)";

// Assembler layout: several operands a line, column-72 continuations,
// remarks, comment lines, FILE= and DATASET=, INITIAL, REMOTE and FINAL.
inline const std::string fct_fixture = R"(         PRINT NOGEN
         DFHFCT TYPE=INITIAL,SUFFIX=K1
*        the customer files
CUSTFCT  DFHFCT TYPE=FILE,ACCMETH=VSAM,FILE=CUSTFILE,                  X
               DSNAME=PROD.CUST.KSDS,   the master                     X
               SERVREQ=(READ,UPDATE,ADD,BROWSE),STRNO=2
         DFHFCT TYPE=FILE,DATASET=ACCTFILE,ACCMETH=VSAM,               X
               DSNAME=PROD.ACCT.ESDS
         DFHFCT TYPE=REMOTE,DATASET=RMTFILE,SYSIDNT=SYSB
         DFHFCT TYPE=FILE,FILE=NODSN,ACCMETH=VSAM
         DFHFCT TYPE=FINAL
         END
)";

inline const std::string fct_table =
    "         DFHFCT TYPE=INITIAL\n"
    "         DFHFCT TYPE=FILE,                                             X\n"
    "               DATASET=CUSTFILE,                                       X\n"
    "               DSNAME=PROD.CUST.KSDS\n"
    "         DFHFCT TYPE=FILE,                                             X\n"
    "               DATASET=ACCTFILE,                                       X\n"
    "               DSNAME=PROD.ACCT.ESDS\n"
    "         DFHFCT TYPE=FINAL\n"
    "         END\n";
