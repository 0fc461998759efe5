#!/usr/bin/env bash
# Runs shellcheck, with every check, on the calling script, the examples'
# hooks and the sh and bash scripts of scripts/ and tests/scripts/.
# Usage: shellcheck_test.sh SHELLCHECK-PROGRAM ROOT
set -euo pipefail
shellcheck=$1
root=$2
scripts=("$root/examples/ringwait-call" "$root"/examples/*.sh)
for script in "$root"/scripts/* "$root"/tests/scripts/*; do
    [ -f "$script" ] && head -n 1 "$script" | grep -Eq '^#!.*[/ ](ba|da)?sh$' && scripts+=("$script")
done
"$shellcheck" "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts are clean"
