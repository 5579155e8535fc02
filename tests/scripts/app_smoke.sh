#!/usr/bin/env bash
# Starts the program on a private Xvfb display with a private JACK server, checks that it is
# still running after a few seconds, saves a screenshot of the screen, and quits it.
# usage: app_smoke.sh <program> <screenshot.png>
set -u

# As root, a /dev/shm of its own, as each test process has: libjack names a client's sockets
# after the client alone, so clients of one name on two servers of the machine (this script's
# jack_lsp beside another run's) would take each other's.
if [ "$(id -u)" = 0 ] && [ -z "${VELUNOR_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null; then
  exec env VELUNOR_PRIVATE_SHM=1 unshare --mount --propagation private \
    sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"' "$0" "$@"
fi

program=$1
shot=$2
work=$(mktemp -d)
trap 'kill $app $jack 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_CACHE_HOME=$work/.cache
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=velunor-app-$$
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 2 -P 2 >/dev/null 2>&1 & jack=$!
for _ in $(seq 100); do jack_lsp -s "$JACK_DEFAULT_SERVER" >/dev/null 2>&1 && break; sleep 0.1; done

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
trap 'kill $app $jack $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$program" >"$work/out.log" 2>&1 & app=$!
sleep 4
if ! kill -0 $app 2>/dev/null; then
  echo "the program ended early:"; cat "$work/out.log"; exit 1
fi
import -window root "$shot" 2>/dev/null || echo "(no screenshot)"
if ! jack_lsp -s "$JACK_DEFAULT_SERVER" | grep -q .; then echo "no JACK ports"; exit 1; fi
jack_lsp -s "$JACK_DEFAULT_SERVER"
kill -TERM $app; wait $app 2>/dev/null
echo "app smoke: ok"
