#!/usr/bin/env bash
# Runs every command line README.md and the guides show, as a newcomer types
# it in a checkout, and fails when one fails or says other than the guide:
#   GuideCommands.sh <source root> <qel> <netpeer> <scratch folder>
# Each runs headless in a scratch checkout of its own (the scripts and the
# data linked in, so ./scripts/run and "$PWD/data/core" mean what they say),
# with the given program in place of the optimised build scripts/run makes.
# Not run: the commands that build and run the whole test suite or the
# benchmarks (scripts/test, scripts/test-module, the cmake lines); netpeer's
# --host and --join lines run in the netpeer_two_process_* entries.
set -uo pipefail
root="$1"
export QEL_PROGRAM="$2"
netpeer="$3"
work="$4"
export QEL_BACKEND=headless
unset QEL_DRIVE_C
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "guide_commands: $*" >&2
  failures=$((failures + 1))
}

# A fresh checkout as the guides assume one: the working folder is drive C.
checkout() {
  local folder="$work/$1"
  mkdir -p "$folder"
  ln -s "$root/scripts" "$folder/scripts"
  ln -s "$root/data" "$folder/data"
  echo "$folder"
}

# The command lines: indented code lines and backquoted spans that start a
# command of the checkout, without their trailing comments.
commands() {
  for guide in "$root/README.md" "$root"/docs/*.md; do
    sed -n -e 's/^    \(\(\.\/scripts\|mkdir\|netpeer\|cmake\|build\/\)[^#]*\).*/\1/p' \
           -e 's/.*`\(\.\/scripts\/run[^`]*\)`.*/\1/p' "$guide" |
      sed -e 's/[[:space:]]*$//' | while read -r line; do echo "$(basename "$guide")|$line"; done
  done | awk -F'|' '!seen[$2]++'
}

# A free port pair for the network lines, away from other runs on the machine.
port=$((20000 + RANDOM % 20000))
export QEL_NET_PORT="$port" QEL_NET_DISCOVERY_PORT=$((port + 1))

run_line() {
  local guide="$1" line="$2" folder
  folder="$(checkout "case$3")"
  (cd "$folder" && timeout 240 bash -c "$line") >"$folder/out.txt" 2>&1
  local status=$?
  if [ $status -ne 0 ] || grep -q "fatal error" "$folder/out.txt"; then
    fail "$guide: '$line' ended with $status:"
    sed 's/^/    /' "$folder/out.txt" | tail -20 >&2
  fi
  echo "$folder"
}

ran=0
index=0
host_line=""
join_line=""
mod_lines=""
while IFS='|' read -r guide line; do
  index=$((index + 1))
  case "$line" in
    ./scripts/test*|cmake*|build/*) continue ;;
    # A template, filled in below or by the player.
    netpeer*|*"<"*) continue ;;
    mkdir*) mod_lines="$line" ; continue ;;
    *" -host "*) host_line="$line"; continue ;;
    *" -join "*) join_line="$line"; continue ;;
  esac
  if [ -n "$mod_lines" ] && [[ "$line" == *"-path mymod"* ]]; then
    line="$mod_lines && $line"
    mod_lines=""
  fi
  run_line "$guide" "$line" "$index" >/dev/null
  ran=$((ran + 1))
done < <(commands)

# The network pair: the guide's joiner address is a documentation one; the
# host here is on this machine.
if [ -z "$host_line" ] || [ -z "$join_line" ]; then
  fail "multiplayer.md: the -host and -join lines are gone"
else
  host="$(checkout host)"
  guest="$(checkout guest)"
  (cd "$host" && timeout 240 bash -c "$host_line") >"$host/out.txt" 2>&1 &
  host_pid=$!
  sleep 2
  (cd "$guest" && timeout 240 bash -c "${join_line//192.0.2.10/127.0.0.1}") >"$guest/out.txt" 2>&1
  guest_status=$?
  wait "$host_pid"
  host_status=$?
  host_end="$(grep -o 'state checksum [0-9A-F]*' "$host/out.txt" | tail -1)"
  guest_end="$(grep -o 'state checksum [0-9A-F]*' "$guest/out.txt" | tail -1)"
  if [ $host_status -ne 0 ] || [ $guest_status -ne 0 ] || [ -z "$host_end" ] || [ "$host_end" != "$guest_end" ]; then
    fail "multiplayer.md: host ($host_status, $host_end) and joiner ($guest_status, $guest_end) do not end alike"
    tail -5 "$host/out.txt" "$guest/out.txt" >&2
  fi
  # A guide's own game says nothing is wrong with it (a mission without
  # spawn points warns on both machines).
  if grep -q "warning:.*spawn point" "$host/out.txt" "$guest/out.txt"; then
    fail "multiplayer.md: the -host and -join lines warn:"
    grep -h "warning:.*spawn point" "$host/out.txt" "$guest/out.txt" | sed 's/^/    /' >&2
  fi
  ran=$((ran + 2))
fi

# netpeer: a recording, then its replay named by its host path.
drive="$(checkout netpeer)/drive"
mkdir -p "$drive"
recorded="$("$netpeer" record "$drive" "$root/data/core" missions/demo.mis 200 2>&1)" || fail "netpeer record: $recorded"
played="$("$netpeer" play "$work/replayer" "$root/data/core" "$drive/replays/last.rep" 200 2>&1)" ||
  fail "netpeer play of $drive/replays/last.rep: $played"
[ "$recorded" = "$played" ] || fail "netpeer: the replay differs from its recording"
ran=$((ran + 2))

if [ $ran -lt 8 ]; then fail "only $ran command lines found in the guides"; fi
echo "guide_commands: $ran command lines run, $failures failed"
[ $failures -eq 0 ] && rm -rf "$work"
exit $((failures > 0))
