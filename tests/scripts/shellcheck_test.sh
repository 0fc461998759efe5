#!/usr/bin/env bash
# Runs shellcheck on the calling script and the examples' hooks with every
# check, and on the sh and bash scripts of scripts/ and tests/scripts/ with
# the warnings and errors.
# Usage: shellcheck_test.sh SHELLCHECK-PROGRAM ROOT
set -euo pipefail
shellcheck=$1
root=$2
"$shellcheck" "$root/examples/ringwait-call" "$root"/examples/*.sh
scripts=()
for script in "$root"/scripts/* "$root"/tests/scripts/*; do
    [ -f "$script" ] && head -n 1 "$script" | grep -Eq '^#!.*[/ ](ba|da)?sh$' && scripts+=("$script")
done
"$shellcheck" --severity=warning "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts and the examples are clean"
