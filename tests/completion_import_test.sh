#!/usr/bin/env bash
# What the bash completion of trel-import offers, case by case (the
# driving is completion_driver.sh's).
# Usage: completion_import_test.sh COMPLETION_FILE
set -euo pipefail
. "$(dirname "$0")/completion_driver.sh"
enter_scratch "$1"
touch listing.txt deck.jcl

cases=(
    'trel-import |--help --version ceda fct gdg map rec'
    'trel-import g|gdg'
    'trel-import map -|--catalog --from --help --macro --path --version -o -v'
    'trel-import map --from |csd csv deck fct listing names'
    'trel-import map --from l|listing'
    'trel-import map --path |'
    'trel-import map l|listing.txt'
    'trel-import map -o |deck.jcl listing.txt'
)

expect_offers trel-import "complete -F _trel_import trel-import" "${cases[@]}"
