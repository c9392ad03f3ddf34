#!/usr/bin/env bash
# What the bash completion of trel offers, case by case (the driving is
# completion_driver.sh's).
# Usage: completion_test.sh COMPLETION_FILE
set -euo pipefail
. "$(dirname "$0")/completion_driver.sh"
enter_scratch "$1"
touch prod.map prod.fct 'two words.map' other.gdg
mkdir recprop rules

options='-C -D -F -G -K -N -P -R -T -V -a -c -d -e -f -g -h -i -n -o -p -r -t -v -w -x -y'
# command line (the last word is completed; a trailing blank starts an
# empty word) | expected offers, sorted, separated by blanks
cases=(
    'trel |--help --version '"$options"
    'trel -|--help --version '"$options"
    'trel --|--help --version'
    'trel --v|--version'
    'trel -i prod.map |'"$options"
    'trel -i prod.map -|'"$options"
    'trel -i prod.map --|'
    'trel -i prod.map -P|-P'
    'trel -i p|prod.fct prod.map'
    'trel -i t|two words.map'
    'trel -o |recprop rules'
    'trel -i prod.map -o r|recprop rules'
    'trel -i prod.map -o p|'
    'trel -o recprop -i p|prod.fct prod.map'
    'trel -i prod.map -V prod.f|prod.fct'
    'trel -i prod.map -v pr|prod.fct prod.map'
    'trel -i prod.map -N o|other.gdg'
    'trel -i prod.map -r prod.fct -R r|recprop rules'
    'trel -i prod.map -t |FS GDG LIB VS'
    'trel -i prod.map -T G|GDG'
    'trel -pt |FS GDG LIB VS'
    'trel -i prod.map -tF |'"$options"      # F is the value of -t
    'trel -i prod.map -d |'
    'trel -d -i p|'                         # -i is the value of -d
    'trel -iprod.map -t V|VS'
    'trel -i prod.map stray -|'
    'trel -- -|'
)

expect_offers trel "complete -F _trel trel" "${cases[@]}"
