#!/usr/bin/env bash
# setup.exe from the distribution's ISO image under Wine, as from a CD: the image tlxpack makes
# (native tlxpack and Debian's xorriso) is mounted read-only (a loop mount, else its files taken out
# by xorriso and bound read-only; the test is skipped where neither can be made) and mapped as
# Wine's drive D: of type cdrom. /VERIFY holds, /VERYSILENT installs from it, and nothing is
# written on the medium beside setup.exe.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/setup_lib.sh"
e2e_init setup_iso
if [ ! -x "${NATIVE_TLXPACK:-}" ] || ! command -v xorriso >/dev/null; then
  echo "no native tlxpack or no xorriso: the image cannot be made" >&2
  exit 77
fi
setup_dist
drive_c=$WINEPREFIX/drive_c
"$NATIVE_TLXPACK" build "$SETUP_PAYLOAD" -o "$E2E_DIR/dist-iso" --volume-size 64K --setup "$SETUP_EXE" \
  --iso "$E2E_DIR/dist.iso" >"$E2E_DIR/logs/tlxpack-iso.log" 2>&1 ||
  e2e_fail "tlxpack build --iso failed: $(cat "$E2E_DIR/logs/tlxpack-iso.log")"

medium=$E2E_DIR/cdrom
mkdir -p "$medium"
unmount() { umount -l "$medium" >/dev/null 2>&1 || true; chmod -R u+w "$E2E_DIR/cdrom-files" 2>/dev/null || true; }
trap 'unmount; e2e_cleanup' EXIT
if mount -o loop,ro "$E2E_DIR/dist.iso" "$medium" 2>"$E2E_DIR/logs/mount.log"; then
  e2e_log "the image is mounted read-only"
elif xorriso -no_rc -osirrox on -indev "$E2E_DIR/dist.iso" -extract / "$E2E_DIR/cdrom-files" >>"$E2E_DIR/logs/mount.log" 2>&1 &&
  mount --bind "$E2E_DIR/cdrom-files" "$medium" 2>>"$E2E_DIR/logs/mount.log" &&
  mount -o remount,ro,bind "$medium" 2>>"$E2E_DIR/logs/mount.log"; then
  e2e_log "no loop mount here: the image's files are bound read-only"
else
  echo "neither a loop mount nor a read-only bind mount can be made here: $(cat "$E2E_DIR/logs/mount.log")" >&2
  exit 77
fi
[ -f "$medium/setup.exe" ] || e2e_fail "the image holds no setup.exe"
before=$(cd "$medium" && find . -type f -exec sha256sum {} + | sort)

ln -s "$medium" "$WINEPREFIX/dosdevices/d:" || e2e_fail "cannot map drive D:"
wine reg add 'HKLM\Software\Wine\Drives' /v 'd:' /d cdrom /f >/dev/null 2>&1 || e2e_fail "cannot make D: a CD drive"

e2e_start verify 'D:\setup.exe' /VERIFY /VERYSILENT '/LOG=C:\verify.log'
e2e_wait_exit "$verify_pid" 240
[ "$e2e_status" = 0 ] || e2e_fail "/VERIFY from the CD ended with $e2e_status: $(cat "$drive_c/verify.log" 2>/dev/null)"
grep -q "ошибок нет" "$drive_c/verify.log" || e2e_fail "/VERIFY from the CD: $(cat "$drive_c/verify.log")"

e2e_start install 'D:\setup.exe' /VERYSILENT '/DIR=C:\tlx' /NOSHORTCUT '/LOG=C:\install.log'
e2e_wait_exit "$install_pid" 240
cp "$drive_c/install.log" "$E2E_ARTIFACTS/" 2>/dev/null
[ "$e2e_status" = 0 ] || e2e_fail "the installation from the CD ended with $e2e_status: $(cat "$drive_c/install.log" 2>/dev/null)"
[ -f "$drive_c/tlx/Rus/Etalon/userrus.nsi" ] && [ -f "$drive_c/tlx/Cfg/Cfg.tlx" ] ||
  e2e_fail "the installation from the CD is incomplete"
after=$(cd "$medium" && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || e2e_fail "the medium changed"
e2e_log "passed"
