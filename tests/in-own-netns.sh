#!/bin/sh
# Runs a command in a network namespace of its own (unprivileged: a user namespace maps the
# caller to root inside it) with only its loopback up, so a test that binds the bridge
# protocol's fixed ports finds them free and cannot reach any real network. VOLMARA_OWN_NETNS
# tells the test it runs there, so a taken port fails it instead of skipping it.
exec unshare -rn sh -c 'ip link set lo up && VOLMARA_OWN_NETNS=1 exec "$@"' in-own-netns "$@"
