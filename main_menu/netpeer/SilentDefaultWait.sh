#!/bin/sh
# The program hosts a game on the command line with its own start wait (no
# shortened timer); a second player, ready in the lobby, never sends its
# squad. After the game's wait the host lets it go, says so, and plays the
# game to its end tick alone.
# SilentDefaultWait.sh <qel> <netpeer> <data> <work folder>
set -u
qel=$1 netpeer=$2 data=$3 work=$4
ticks=100
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export QEL_BACKEND=headless QEL_NET_BIND=127.0.0.1 QEL_NET_PORT=0 QEL_NET_DISCOVERY_PORT=0
export QEL_DRIVE_C="$work"

fail() {
  echo "FAILED: $*"
  for f in host.out rogue.out; do [ -f "$f" ] || continue; echo "--- $f"; grep -v "warning:" "$f" | tail -n 30; done
  [ -n "${host:-}" ] && kill "$host" 2>/dev/null
  [ -n "${rogue:-}" ] && kill "$rogue" 2>/dev/null
  exit 1
}

"$qel" -path "$data" -nosound -host -mission missions/demo.mis -ticks $ticks > host.out 2>&1 &
host=$!
i=0
while ! grep -q "Network game: hosting on " host.out 2>/dev/null; do
  i=$((i + 1))
  [ $i -gt 600 ] && fail "the host did not open its session"
  kill -0 "$host" 2>/dev/null || fail "the host ended before it hosted"
  sleep 0.1
done
address=$(sed -n 's/.*Network game: hosting on //p' host.out | head -n 1)
# Ready in the lobby, silent after the start; it ends when the host lets it go.
"$netpeer" --rogue "$address" 120 --silent-setup > rogue.out 2>&1 &
rogue=$!

# The wait is the game's own minute; the game then runs its ticks.
i=0
while kill -0 "$host" 2>/dev/null; do
  i=$((i + 1))
  [ $i -gt 1800 ] && fail "the host was still running after 180 s"
  sleep 0.1
done
wait "$host" || fail "the host failed"
host=""
wait "$rogue"
rogue=""
grep -q "sent no squad within 60 seconds: dropped as a player who left" host.out ||
  fail "the host never dropped the silent player"
grep -q "the session ended" rogue.out || fail "the silent player was never let go"
grep -q "never started\|not played\|Network game: error" host.out && fail "the game was not played"
grep -q "Network game missions/demo.mis: tick $ticks," host.out || fail "the host did not play to tick $ticks"
grep "dropped as a player who left\|Network game missions" host.out
exit 0
