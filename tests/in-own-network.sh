#!/bin/sh
# Runs a command in a network namespace of its own (no interface but a
# downed loopback), where looking a host name up fails at once and reaches
# no one. Where the kernel or container refuses user namespaces, says so and
# exits 77, which CTest reports as skipped.
#   tests/in-own-network.sh COMMAND [ARGUMENT...]
if ! unshare --map-root-user --net true 2>/dev/null; then
    reason=$(unshare --map-root-user --net true 2>&1)
    echo "skipped: this machine refuses a network namespace of our own (${reason:-unshare failed})"
    exit 77
fi
exec unshare --map-root-user --net "$@"
