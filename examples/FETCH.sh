#!/bin/sh
# The hook of Quarry Road Archive: ringwait-call runs it with /bin/sh after
# FETCH.chat, in the dial file's folder, with the line as its standard input
# and output. It receives the packet the board sends by ZMODEM into inbound/
# beside the dial file, keeping an earlier packet of the same name (a new one
# is renamed). Its status is the call's.
umask 077
mkdir -p inbound && cd inbound || exit 1
exec rz --binary --rename --quiet
