#!/bin/sh
# Runs a netpeer host and a joiner on 127.0.0.1 and checks one case:
#   sync     both reach the end tick with the same checksum lines;
#   perturb  one entity moved on the joiner gives out of sync on both sides, naming it;
#   leave    the joiner is killed mid-game; the host runs its departure and reaches the end;
#   hostlost the host is killed mid-game; the joiner ends within its session time-out,
#            non-zero, with a line naming the lost host and the host's mission;
#   rogue    a third player breaks every rule (forged and damaged setup strings,
#            orders for others' characters, junk messages, a flood of empty and
#            random datagrams); the two honest peers end with the same checksums;
#   silentsetup, silentready
#            a third player, ready in the lobby, never sends its setup string
#            (or never Ready): after the start's wait it is let go, both logs
#            name it, and the two others play to the end with the same checksums.
#   menuleave, menuhostleaves, wrongpassword
#            both sides run the session as F2 does, the host with a password:
#            the joiner finds the locked game in the entry screen's list and
#            joins with the password; then the joiner (menuleave) or the host
#            (menuhostleaves) leaves through the game's menu. The one who left
#            is at the title menu, never in the lobby again; a host whose
#            joiner left plays on to the end; a joiner whose host left is
#            told the connection was lost and ends. A wrong password is
#            refused with its box and no lobby.
#   typedpassword
#            as menuleave, but the host types the password into the host
#            dialog and the joiner into the join box right after it opens,
#            through the window manager; both play to the end with the same
#            checksums.
# NetGame.sh <netpeer> <data> <work folder> <case>
set -u
netpeer=$1 data=$2 work=$3 case=$4
ticks=600
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export QEL_BACKEND=headless QEL_NET_BIND=127.0.0.1 QEL_NET_PORT=0 QEL_NET_DISCOVERY_PORT=0

fail() {
  echo "FAILED: $*"
  for f in host.out joiner.out rogue.out; do [ -f "$f" ] || continue; echo "--- $f"; grep -v "warning:" "$f"; done
  [ -n "${host:-}" ] && kill "$host" 2>/dev/null
  [ -n "${joiner:-}" ] && kill "$joiner" 2>/dev/null
  [ -n "${rogue:-}" ] && kill "$rogue" 2>/dev/null
  exit 1
}

# Waits up to 60 s for the text in the file, or until the process named third ends.
await() {
  i=0
  while ! grep -q "$2" "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 600 ] && return 1
    [ -n "${3:-}" ] && ! kill -0 "$3" 2>/dev/null && ! grep -q "$2" "$1" && return 1
    sleep 0.1
  done
}

host_options="" joiner_options=""
case "$case" in
  sync) ;;
  perturb) host_options="--netcheck" joiner_options="--netcheck --perturb-at 100" ;;
  leave) host_options="--timeout-ms 3000 --frame-ms 20" joiner_options="--frame-ms 20" ;;
  hostlost) host_options="--frame-ms 20" joiner_options="--frame-ms 20" ;;
  rogue) host_options="--players 3 --frame-ms 10" joiner_options="--frame-ms 10" ;;
  # The wait runs in wall time: three seconds of it here, not the game's minute.
  silentsetup|silentready) host_options="--players 3 --frame-ms 10 --start-wait-ms 3000" joiner_options="--frame-ms 10" ;;
  menuleave) host_options="--screens --password secret --frame-ms 20"
             joiner_options="--screens --password secret --frame-ms 20 --leave-at 193" ;;
  menuhostleaves) host_options="--screens --password secret --frame-ms 20 --leave-at 193"
                  joiner_options="--screens --password secret --frame-ms 20" ;;
  wrongpassword) host_options="--screens --password secret" joiner_options="--screens --password guess" ;;
  typedpassword) host_options="--screens --type-password --password secret --frame-ms 10"
                 joiner_options="--screens --type-password --password secret --frame-ms 10" ;;
  *) fail "unknown case $case" ;;
esac

"$netpeer" --host "$data" missions/demo.mis $ticks $host_options > host.out 2>&1 &
host=$!
await host.out "^hosting on " "$host" || fail "the host did not open its session"
address=$(sed -n 's/^hosting on //p' host.out | head -n 1)
# The entry screen's list asks the host's search port.
QEL_NET_DISCOVERY_PORT=$(sed -n 's/^search port //p' host.out | head -n 1)
"$netpeer" --join "$address" "$data" $ticks $joiner_options > joiner.out 2>&1 &
joiner=$!
if [ "$case" = rogue ]; then
  # The rogue ends by itself when the host ends the session, or after 60 s.
  "$netpeer" --rogue "$address" 60 > rogue.out 2>&1 &
  rogue=$!
fi
case "$case" in
  silentsetup) "$netpeer" --rogue "$address" 60 --silent-setup > rogue.out 2>&1 & rogue=$! ;;
  silentready) "$netpeer" --rogue "$address" 60 --silent-ready > rogue.out 2>&1 & rogue=$! ;;
esac

# Waits up to 20 s for the process to end.
await_end() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 200 ] && return 1
    sleep 0.1
  done
}

# What a side that left through the menu shows: the title menu and no lobby after the game.
left_through_menu() {
  grep -q "^notice: leaves through the menu at tick" "$1" || fail "$1: the menu's Leave Game was never taken"
  grep -q "^notice: title menu" "$1" || fail "$1: no title menu after leaving"
  grep -q "^notice: session over$" "$1" || fail "$1: still in the session at the title menu"
  [ "$(grep -c '^notice: lobby' "$1")" -eq 1 ] || fail "$1: the lobby was shown again after leaving"
  grep -q "^notice: box:" "$1" && fail "$1: a box after leaving"
  grep -q "^final tick 193:" "$1" || fail "$1: it went on after leaving"
}

case "$case" in
  menuleave|menuhostleaves|wrongpassword|typedpassword)
    grep -q "^notice: listed with a lock" joiner.out || await joiner.out "^notice: listed with a lock" ||
      fail "the joiner's list did not show the locked game"
    ;;
esac

if [ "$case" = wrongpassword ]; then
  await_end "$joiner" || fail "the joiner was still running 20 s after its refusal"
  wait "$joiner" && fail "the joiner exited 0 without a game"
  joiner=""
  kill "$host" 2>/dev/null
  wait "$host" 2>/dev/null
  host=""
  grep -q "^notice: box: The password is not the game's" joiner.out || fail "the refusal named no password"
  grep -q "^notice: lobby" joiner.out && fail "the joiner entered the lobby with a wrong password"
  grep "^notice: box:" joiner.out
  exit 0
fi

if [ "$case" = menuleave ]; then
  await_end "$joiner" || fail "the joiner was still running 20 s after leaving"
  wait "$joiner" || fail "the joiner failed after leaving"
  joiner=""
  wait "$host" || fail "the host failed"
  host=""
  left_through_menu joiner.out
  grep -q "^notice: player 2 left at tick" host.out || fail "the host never ran the joiner's departure"
  grep -q "^final tick $ticks:" host.out || fail "the host did not play on to tick $ticks"
  grep -q "^notice: box:" host.out && fail "the host showed a box"
  grep "^notice: player 2 left" host.out
  exit 0
fi

if [ "$case" = menuhostleaves ]; then
  await_end "$host" || fail "the host was still running 20 s after leaving"
  wait "$host" || fail "the host failed after leaving"
  host=""
  # The joiner hears of it from the host, not from a time-out of its patience.
  await_end "$joiner" || fail "the joiner was still running 20 s after its host left"
  wait "$joiner" && fail "the joiner exited 0 after losing its host"
  joiner=""
  left_through_menu host.out
  grep -q "^notice: box: The connection to the game was lost" joiner.out || fail "the joiner was not told"
  [ "$(grep -c '^notice: lobby' joiner.out)" -eq 1 ] || fail "the joiner was shown the lobby after losing its host"
  grep -q "^notice: session over$" joiner.out || fail "the joiner's session loop did not end"
  grep "^notice: box:\|^error:" joiner.out
  exit 0
fi

if [ "$case" = hostlost ]; then
  await joiner.out "^checksum tick 193:" || fail "the joiner did not reach tick 193"
  kill -9 "$host"
  wait "$host" 2>/dev/null
  host=""
  # The session's time-out is a few seconds; the joiner must not wait out its patience.
  i=0
  while kill -0 "$joiner" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 200 ] && fail "the joiner was still running 20 s after the host died"
    sleep 0.1
  done
  wait "$joiner" && fail "the joiner exited 0 after losing its host"
  joiner=""
  grep -q "^error: lost the host $address at tick [0-9]*: net_lostSession" joiner.out ||
    fail "the joiner printed no line naming the lost host"
  grep "^error:" joiner.out
  exit 0
fi

if [ "$case" = leave ]; then
  await joiner.out "^checksum tick 193:" || fail "the joiner did not reach tick 193"
  kill -9 "$joiner"
  wait "$joiner" 2>/dev/null
  joiner=""
  wait "$host" || fail "the host failed"
  host=""
  grep -q "^notice: player 2 left at tick" host.out || fail "the host never ran the joiner's departure"
  grep -q "^final tick $ticks:" host.out || fail "the host did not reach tick $ticks"
  grep "^notice: player" host.out
  exit 0
fi

wait "$joiner" || fail "the joiner failed"
joiner=""
wait "$host" || fail "the host failed"
host=""
grep "^checksum tick\|^final tick" host.out > host.lines
grep "^checksum tick\|^final tick" joiner.out > joiner.lines
grep -q "^final tick $ticks:" host.lines || fail "the host did not reach tick $ticks"
grep -q "^final tick $ticks:" joiner.lines || fail "the joiner did not reach tick $ticks"
if [ "$case" = rogue ]; then
  wait "$rogue"
  rogue=""
  cat rogue.out
  grep -q "^rogue joined" rogue.out || fail "the rogue never joined"
  grep -q "setup string of .* refused" host.out || fail "the host took the rogue's damaged setup string"
  cmp -s host.lines joiner.lines || fail "the honest peers' checksum lines differ"
  grep -q "out of sync" host.out joiner.out && fail "a side reported out of sync"
  tail -n 1 host.lines
  exit 0
fi
if [ "$case" = typedpassword ]; then
  grep -q "^notice: typed into the host dialog's password box, answered 4" host.out ||
    fail "the host dialog did not take the typed password"
  grep -q "^notice: typed into the join password box, answered 4" joiner.out ||
    fail "the join box did not take the typed password"
  grep -q "^notice: box:" joiner.out && fail "the joiner was refused"
  cmp -s host.lines joiner.lines || fail "the two players' checksum lines differ"
  grep -q "out of sync" host.out joiner.out && fail "a side reported out of sync"
  tail -n 1 host.lines
  exit 0
fi
if [ "$case" = silentsetup ] || [ "$case" = silentready ]; then
  wait "$rogue"
  rogue=""
  cat rogue.out
  grep -q "the session ended" rogue.out || fail "the silent player was never let go"
  # The rogue may join before or after the joiner: its number is 2 or 3.
  grep -q "Player [23](Rogue) sent no .* dropped as a player who left" host.out || fail "the host's log does not name it"
  grep -q "Player [23](Rogue) left before the game started" joiner.out || fail "the joiner's log does not name it"
  cmp -s host.lines joiner.lines || fail "the two players' checksum lines differ"
  grep -q "out of sync" host.out joiner.out && fail "a side reported out of sync"
  grep "(Rogue)" host.out joiner.out | head -n 2
  tail -n 1 host.lines
  exit 0
fi
if [ "$case" = sync ]; then
  cmp -s host.lines joiner.lines || fail "the checksum lines differ"
  grep -q "out of sync" host.out joiner.out && fail "a side reported out of sync"
  tail -n 1 host.lines
  exit 0
fi
# perturb: the joiner names the moved entity; the host's box names the joiner.
element=$(sed -n 's/^perturbed element \([0-9]*\)(.*/\1/p' joiner.out)
[ -n "$element" ] || fail "nothing was perturbed"
grep -q "^notice: announcement: Checksum frame [0-9]*: mismatched checksum for element $element(" joiner.out ||
  fail "the joiner did not name element $element"
grep -q "^notice: box: .*(out of sync: player 2)" host.out || fail "the host showed no box for player 2"
grep -q "(out of sync)$" joiner.lines || fail "the joiner did not report out of sync"
grep "^perturbed\|mismatched" joiner.out | head -n 2
exit 0
