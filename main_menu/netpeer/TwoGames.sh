#!/bin/sh
# Two games in a row from one lobby, with two and then with three players:
# every peer runs the session as F2 does, each game is fought on the lobby's
# multiplayer mission until the World ends it with a result, the end screen's
# Close takes everybody back to the same lobby and the host starts again.
# Every peer must play both games to their result with the same checksum
# lines as the host, and nobody may lose the session or fall out of step.
# The second game is fought later than the first, so it runs through every
# tick the first one reached. Each game's score table counts the games every
# player has won in the session so far: each machine's own row holds the
# games it was told it won, and every machine shows the same table.
# TwoGames.sh <netpeer> <data> <work folder>
set -u
netpeer=$1 data=$2 work=$3
mission="missions/assault/uphill battle.mis"
ticks=20000
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export QEL_BACKEND=headless QEL_NET_BIND=127.0.0.1 QEL_NET_PORT=0 QEL_NET_DISCOVERY_PORT=0

pids=""
fail() {
  echo "FAILED ($players players): $*"
  for f in host.out joiner*.out; do [ -f "$f" ] || continue; echo "--- $f"; grep -v "warning:" "$f" | tail -n 40; done
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  exit 1
}

# Waits up to 60 s for the text in the file, or until the process named third ends.
await() {
  i=0
  while ! grep -q "$2" "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 600 ] && return 1
    ! kill -0 "$3" 2>/dev/null && ! grep -q "$2" "$1" && return 1
    sleep 0.1
  done
}

for players in 2 3; do
  rm -f host.out joiner*.out ./*.lines ./*.tables ./*.wins
  "$netpeer" --host "$data" "$mission" $ticks --screens --players $players --games 2 --to-result --frame-ms 1 \
    > host.out 2>&1 &
  host=$!
  pids=$host
  await host.out "^hosting on " "$host" || fail "the host did not open its session"
  address=$(sed -n 's/^hosting on //p' host.out | head -n 1)
  QEL_NET_DISCOVERY_PORT=$(sed -n 's/^search port //p' host.out | head -n 1)
  export QEL_NET_DISCOVERY_PORT
  joiners=""
  n=2
  while [ $n -le $players ]; do
    "$netpeer" --join "$address" "$data" $ticks --screens --games 2 --to-result --frame-ms 1 > joiner$n.out 2>&1 &
    pids="$pids $!"
    joiners="$joiners $!"
    n=$((n + 1))
  done
  QEL_NET_DISCOVERY_PORT=0
  for pid in $joiners; do
    wait "$pid" || fail "a joiner failed"
  done
  wait "$host" || fail "the host failed"
  pids=""
  for f in host.out joiner*.out; do
    [ "$(grep -c '^notice: game over at tick [0-9]*: ' "$f")" -eq 2 ] || fail "$f: not two games played to a result"
    [ "$(grep -c '^notice: lobby$' "$f")" -eq 3 ] || fail "$f: the lobby was not shown before, between and after the games"
    grep -q "out of sync\|^notice: box:\|^error:" "$f" && fail "$f: a box, an error or out of sync"
    # Each game's checksum lines up to its end, and the tick it ended at; after
    # the end each machine runs on until its game window closes.
    awk '/^notice: game over/ { print "game over at " $6; after = 1 } /^notice: lobby/ { after = 0 }
         /^checksum tick/ && !after' "$f" > "$f.lines"
    [ "$(grep -c '^checksum tick' "$f.lines")" -gt 20 ] || fail "$f: hardly any checksum lines"
    cmp -s host.out.lines "$f.lines" || fail "$f: its checksum lines differ from the host's"
    # Each game's table, its rows as every machine shows them; the own row
    # against the games this machine won so far.
    awk -v table="$f.tables" '
      /^notice: game over at tick [0-9]*: / { game++; if ($7 == "won") won++; own[game] = 0 }
      /^notice: score table: / {
        row = substr($0, 22)
        if (sub(/ \(this machine\)$/, "", row)) {
          own[game]++
          if ($8 != won) { print "game " game ": its own row shows " $8 " games won, it won " won; bad = 1 }
        }
        print "game " game ": " row > table
      }
      END { for (g = 1; g <= 2; g++) if (own[g] != 1) { print "game " g ": no own row in its score table"; bad = 1 }
            exit bad }' "$f" > "$f.wins" || fail "$f: $(cat "$f.wins")"
    [ "$(grep -c '^game 2: ' "$f.tables")" -eq $players ] || fail "$f: the second game's table has not a row per player"
    cmp -s host.out.tables "$f.tables" || fail "$f: its score tables differ from the host's"
  done
  grep "^notice: game over\|^notice: score table" host.out
done
exit 0
