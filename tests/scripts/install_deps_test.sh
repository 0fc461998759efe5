#!/usr/bin/env bash
# scripts/install-deps against stand-ins of id, dpkg-query, sudo and apt-get
# on the PATH: as a user it installs through sudo with debconf's
# noninteractive front end still set for apt, although sudo drops the
# caller's environment; as root it needs no sudo; a failed install shows what
# apt said and fails.
#
#   install_deps_test.sh SCRIPTS_DIR
set -uo pipefail
install_deps=$1/install-deps
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
failed=0

fail() {
    echo "install-deps: $*" >&2
    failed=1
}

# Every package is missing; the user id is in the file uid.
cat >"$stubs/id" <<STUB
#!/bin/sh
cat "$stubs/uid"
STUB
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
# sudo resets the environment as Debian's does, keeping only the PATH.
cat >"$stubs/sudo" <<STUB
#!/bin/sh
echo sudo >>"$stubs/calls"
exec env -i PATH="\$PATH" "\$@"
STUB
# apt-get logs its front end and arguments, and fails an install on request.
cat >"$stubs/apt-get" <<STUB
#!/bin/sh
echo "apt-get \${DEBIAN_FRONTEND:-no front end} \$*" >>"$stubs/calls"
if [ "\$1" = install ] && [ -e "$stubs/broken" ]; then
    echo "E: Unable to correct problems, you have held broken packages."
    exit 100
fi
STUB
chmod +x "$stubs"/*

# Runs install-deps as the user id with the packages; its output in the file out.
run() {
    local uid=$1
    shift
    echo "$uid" >"$stubs/uid"
    rm -f "$stubs/calls"
    PATH=$stubs:$PATH "$install_deps" "$@" >"$stubs/out" 2>&1
}

expected_calls() {
    local sudo=$1
    shift
    [ -n "$sudo" ] && echo sudo
    echo "apt-get noninteractive update -qq"
    [ -n "$sudo" ] && echo sudo
    echo "apt-get noninteractive install -y -qq --no-install-recommends $*"
}

for who in user root; do
    if [ $who = user ]; then uid=1000 sudo=yes; else uid=0 sudo=""; fi
    run $uid socat ppp || fail "as $who: failed: $(cat "$stubs/out")"
    diff -u <(expected_calls "$sudo" socat ppp) "$stubs/calls" || fail "as $who: apt was not run as expected"
done

touch "$stubs/broken"
if run 1000 socat; then fail "a failed install passed"; fi
grep -q "held broken packages" "$stubs/out" || fail "a failed install did not show apt's output: $(cat "$stubs/out")"

[ $failed = 0 ] && echo "install-deps: all cases passed"
exit $failed
