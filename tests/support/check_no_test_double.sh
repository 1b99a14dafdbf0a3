#!/bin/sh
# Fails when the program links a test double: the scripted platform or any
# test hooks. Usage: check_no_test_double.sh PROGRAM
set -u
symbols=$(nm -C "$1") || exit 1
# A stripped program would pass without proving anything.
if ! printf '%s\n' "$symbols" | grep -q 'CMovieRecorder'; then
  echo "no symbols to check in $1" >&2
  exit 1
fi
if printf '%s\n' "$symbols" | grep -iE 'scripted|hooks'; then
  echo "$1 links a test double (symbols above)" >&2
  exit 1
fi
exit 0
