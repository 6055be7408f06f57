#!/usr/bin/env bash
# setup.exe /VERYSILENT into a folder another installation runs in: the folder holds an unfinished
# installation's marker whose lock another program holds (as a running setup.exe does), and the run
# names the folder by another drive letter onto the same folder and in other letter case. It ends
# with 10, says why in its log and changes nothing; once the lock is free it takes the folder over.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/setup_lib.sh"
e2e_init setup_folder_lock
: "${MARKER_HOLDER_EXE:?}"
setup_dist
drive_c=$WINEPREFIX/drive_c
folder=$drive_c/tlx5_320

# setup_silent NAME ARGS...: setup.exe from the distribution; its exit code in e2e_status.
setup_silent() {
  local name=$1
  shift
  cd "$SETUP_DIST" || e2e_fail "no distribution folder"
  e2e_start "$name" setup.exe "$@"
  local pid_var=${name}_pid
  e2e_wait_exit "${!pid_var}" 240
  e2e_log "$name: setup.exe $* ended with $e2e_status"
}

# An interrupted installation's folder, and drive M: onto drive C:.
mkdir -p "$folder/Doc"
printf 'TlxSetup5_320\r\nVersion=3.2.0\r\n' >"$folder/TlxSetup5_320.unfinished"
echo half >"$folder/Doc/half.txt"
ln -s ../drive_c "$WINEPREFIX/dosdevices/m:" || e2e_fail "cannot map drive M:"

e2e_start holder "$MARKER_HOLDER_EXE" 'C:\tlx5_320' 'C:\release'
for _ in $(seq 600); do
  grep -q locked "$E2E_DIR/logs/holder.log" 2>/dev/null && break
  kill -0 "$holder_pid" 2>/dev/null || e2e_fail "the marker holder ended: $(cat "$E2E_DIR/logs/holder.log")"
  sleep 0.1
done
grep -q locked "$E2E_DIR/logs/holder.log" || e2e_fail "the marker holder did not take the lock"
before=$(cd "$folder" && find . -printf '%p %s %T@\n' | sort | md5sum)

setup_silent refused /VERYSILENT '/DIR=M:\TLX5_320' '/LOG=C:\refused.log'
[ "$e2e_status" = 10 ] || e2e_fail "a run into a folder another installation holds ended with $e2e_status, expected 10: $(cat "$drive_c/refused.log")"
grep -q 'error: exit code 10: В папку M:\\TLX5_320 уже идёт другая установка' "$drive_c/refused.log" ||
  e2e_fail "the log does not say why: $(cat "$drive_c/refused.log")"
after=$(cd "$folder" && find . -printf '%p %s %T@\n' | sort | md5sum)
[ "$before" = "$after" ] || e2e_fail "the refused run changed the folder"

touch "$drive_c/release"
e2e_wait_exit "$holder_pid" 30
[ "$e2e_status" = 0 ] || e2e_fail "the marker holder ended with $e2e_status"
setup_silent takeover /VERYSILENT '/DIR=M:\TLX5_320' '/LOG=C:\takeover.log'
[ "$e2e_status" = 0 ] || e2e_fail "the takeover ended with $e2e_status: $(cat "$drive_c/takeover.log")"
[ ! -e "$folder/TlxSetup5_320.unfinished" ] || e2e_fail "the marker stayed"
[ ! -e "$folder/Doc/half.txt" ] || e2e_fail "the unfinished installation's file stayed"
[ -f "$folder/Cfg/Cfg.tlx" ] || e2e_fail "the takeover installed nothing"
e2e_log "passed"
