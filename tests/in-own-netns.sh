#!/bin/sh
# Runs a command in a network namespace of its own (unprivileged: a user namespace maps the
# caller to root inside it) with only its loopback up, so a test that binds the bridge
# protocol's fixed ports finds them free and cannot reach any real network.
exec unshare -rn sh -c 'ip link set lo up && exec "$@"' in-own-netns "$@"
