#!/usr/bin/env bash
# setup.exe /SILENT as an administrator runs it: the main window with its progress panel and no
# questions; nobody clicking, the sample installs with 0 and the window goes; a damaged distribution
# with /SUPPRESSMSGBOXES ends with 4 without a window left, with /SILENT alone it shows the error list
# and the suite's dialog in Russian (what to do, what was removed) and ends with 4. Every run writes
# its closing line ("Код завершения N: ...") to its standard error. /VERIFY with windows speaks
# Russian in every part and shows the error list's lines whole.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/setup_lib.sh"
e2e_init setup_silent
setup_dist
drive_c=$WINEPREFIX/drive_c
error_title='     О ш и б к а  !'

# no_window_left WHAT: none of the program's windows is on the screen.
no_window_left() {
  local left
  left=$(e2e_driver list | grep -E "	(TInsMain|TFListErr|TlxSetup5_320|$error_title)\$")
  [ -z "$left" ] || e2e_fail "$1: windows left: $left"
}

# The sample, nobody clicking: the progress panel shows, the run ends with 0.
cd "$SETUP_DIST" || e2e_fail "no distribution folder"
e2e_start silent setup.exe /SILENT '/DIR=c:\tlx5_320' '/LOG=C:\silent.log'
e2e_driver wait --title TInsMain --timeout 60 || e2e_fail "/SILENT shows no main window"
e2e_screenshot 01-silent-progress TInsMain
e2e_wait_exit "$silent_pid" 240
[ "$e2e_status" = 0 ] || e2e_fail "/SILENT ended with $e2e_status: $(cat "$drive_c/silent.log" 2>/dev/null)"
[ -f "$drive_c/tlx5_320/Cfg/Cfg.tlx" ] || e2e_fail "/SILENT installed nothing"
grep -q "Код завершения 0: выполнено" "$E2E_DIR/logs/silent.log" ||
  e2e_fail "no closing line on stderr: $(cat "$E2E_DIR/logs/silent.log")"
no_window_left "/SILENT"

# A damaged distribution, messages suppressed: 4, nothing to click, nothing left.
cp -a "$SETUP_DIST" "$drive_c/dist-bad"
python3 - "$drive_c/dist-bad/Setup/TlxStp5_320.002" <<'PY' || e2e_fail "cannot damage the volume"
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
data[len(data) // 2] ^= 1
open(path, 'wb').write(data)
PY
cd "$drive_c/dist-bad" || e2e_fail "no damaged distribution"
e2e_start quiet setup.exe /SILENT /SUPPRESSMSGBOXES '/DIR=c:\tlx_bad' '/LOG=C:\quiet.log'
e2e_wait_exit "$quiet_pid" 240
[ "$e2e_status" = 4 ] || e2e_fail "/SILENT /SUPPRESSMSGBOXES on a damaged distribution ended with $e2e_status"
[ ! -e "$drive_c/tlx_bad" ] || e2e_fail "the failed installation was not undone"
grep -q "TlxStp5_320.002" "$E2E_DIR/logs/quiet.log" || e2e_fail "stderr does not name the volume: $(cat "$E2E_DIR/logs/quiet.log")"
grep -q "Код завершения 4:" "$E2E_DIR/logs/quiet.log" || e2e_fail "no closing line 4 on stderr"
no_window_left "/SILENT /SUPPRESSMSGBOXES"

# The same with messages: the error list, then the dialog twice, in Russian, then 4.
e2e_start shown setup.exe /SILENT '/DIR=c:\tlx_bad' '/LOG=C:\shown.log'
setup_shot TFListErr 02-silent-error-list
e2e_driver click --title TFListErr --text "Выход" || e2e_fail "cannot leave the error list"
setup_shot "$error_title" 03-silent-what-to-do
e2e_driver texts --title "$error_title" | grep -q "setup.exe /VERIFY" || e2e_fail "no advice after the error list"
e2e_driver click --title "$error_title" --text "Выход" || e2e_fail "cannot close the advice"
# The next message comes in a dialog of the same title.
for _ in $(seq 300); do
  e2e_driver texts --title "$error_title" 2>/dev/null | grep -q "Всё записанное ею удалено" && break
  sleep 0.1
done
e2e_driver texts --title "$error_title" | grep -q "Всё записанное ею удалено" || e2e_fail "the undo is not told"
e2e_driver click --title "$error_title" --text "Выход" || e2e_fail "cannot close the word of the undo"
e2e_wait_exit "$shown_pid" 60
[ "$e2e_status" = 4 ] || e2e_fail "/SILENT on a damaged distribution ended with $e2e_status"
[ ! -e "$drive_c/tlx_bad" ] || e2e_fail "the failed installation was not undone"
no_window_left "/SILENT"

# /VERIFY with windows, all in Russian: the sample holds (information), the damaged distribution's
# error list shows its lines whole.
info_title='     И н ф о р м а ц и я  !'
cd "$SETUP_DIST" || e2e_fail "no distribution folder"
e2e_start verified setup.exe /VERIFY
setup_shot "$info_title" 04-verify-holds
text=$(e2e_driver texts --title "$info_title")
grep -q "Дистрибутив проверен: .*ошибок нет" <<<"$text" || e2e_fail "/VERIFY says: $text"
grep -q "Выход" <<<"$text" || e2e_fail "the information is not in Russian: $text"
e2e_driver click --title "$info_title" --text "Выход" || e2e_fail "cannot close the information"
e2e_wait_exit "$verified_pid" 60
[ "$e2e_status" = 0 ] || e2e_fail "/VERIFY of the sample ended with $e2e_status"
cd "$drive_c/dist-bad" || e2e_fail "no damaged distribution"
e2e_start badverify setup.exe /VERIFY
setup_shot TFListErr 05-verify-error-list
line=$(e2e_driver texts --title TFListErr | grep -m1 "^ListBoxItem	" | cut -f3)
[ "$line" = "Файл TlxStp5_320.002 - Ошибки при чтении" ] || e2e_fail "the error list's line: $line"
[ "$(e2e_driver client --title TFListErr | cut -f1)" -ge 324 ] || e2e_fail "the error list is narrower than designed"
e2e_driver click --title TFListErr --text "Выход" || e2e_fail "cannot leave the error list"
e2e_wait_exit "$badverify_pid" 60
[ "$e2e_status" = 3 ] || e2e_fail "/VERIFY of the damaged distribution ended with $e2e_status"
no_window_left "/VERIFY"
e2e_log "passed"
