#!/bin/sh
# Stands in for a test whose program or file is missing here, and says what is
# missing. Under CI (CI=true) that is a failure: a check that quietly drops out
# proves nothing. Elsewhere the test is skipped (exit 77).
#
#   tests/support/missing.sh "the program mdb-export (Debian package mdbtools)"
echo "missing: $*"
case "${CI:-}" in
    '' | false | 0) exit 77 ;;
esac
exit 1
