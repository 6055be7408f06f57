#!/usr/bin/env bash
# An installation for every user of the machine under Wine: setup.exe /VERYSILENT /ALLUSERS without
# administrator rights (a token whose Administrators group only denies) ends with 1 before anything
# is written and says why; as an administrator it installs C:\tlx5_all with its entry below
# HKEY_LOCAL_MACHINE (read with `wine reg query`, nothing below HKEY_CURRENT_USER) and its shortcut
# on the all-users desktop (C:\users\Public\Desktop), and the entry's QuietUninstallString removes it
# all again. The wizard started with /ALLUSERS (an administrator clicking through it) installs for
# every user in the same way.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/setup_lib.sh"
e2e_init setup_all_users
setup_dist
drive_c=$WINEPREFIX/drive_c
public_desktop=$drive_c/users/Public/Desktop
subkey='Software\Microsoft\Windows\CurrentVersion\Uninstall\TlxSetup5_320'
machine_key="HKLM\\$subkey"
user_key="HKCU\\$subkey"
[ -d "$public_desktop" ] || e2e_fail "the prefix has no all-users desktop $public_desktop"
[ -n "${WITHOUT_ADMIN_EXE:-}" ] || e2e_fail "WITHOUT_ADMIN_EXE is not set"

cd "$SETUP_DIST" || e2e_fail "no distribution folder"
# Without administrator rights: exit code 1, the reason on standard error and in the log, nothing else.
e2e_start refused "$WITHOUT_ADMIN_EXE" setup.exe /VERYSILENT /ALLUSERS '/DIR=c:\tlx5_all' '/LOG=C:\refused.log'
e2e_wait_exit "$refused_pid" 120
iconv -f utf-8 -t utf-8 "$drive_c/refused.log" >"$E2E_ARTIFACTS/refused.log" 2>/dev/null
[ "$e2e_status" = 1 ] || e2e_fail "/ALLUSERS without administrator rights ended with $e2e_status, expected 1"
grep -q "требует прав администратора" "$drive_c/refused.log" ||
  e2e_fail "the log does not say why: $(cat "$drive_c/refused.log" 2>/dev/null)"
grep -q "требует прав администратора" "$E2E_DIR/logs/refused.log" ||
  e2e_fail "standard error does not say why: $(cat "$E2E_DIR/logs/refused.log")"
[ ! -e "$drive_c/tlx5_all" ] || e2e_fail "the refused run wrote the folder"
[ -z "$(find "$public_desktop" "$(setup_desktop)" -iname '*.lnk')" ] || e2e_fail "the refused run wrote a shortcut"
for key in "$machine_key" "$user_key"; do
  if wine reg query "$key" >/dev/null 2>&1; then e2e_fail "the refused run wrote $key"; fi
done
e2e_log "refused without administrator rights"

e2e_start install setup.exe /VERYSILENT /ALLUSERS '/DIR=c:\tlx5_all' '/LOG=C:\setup.log'
e2e_wait_exit "$install_pid" 240
cp "$drive_c/setup.log" "$E2E_ARTIFACTS/setup.log" 2>/dev/null
[ "$e2e_status" = 0 ] || e2e_fail "setup.exe /VERYSILENT /ALLUSERS ended with $e2e_status (log: $(cat "$drive_c/setup.log" 2>/dev/null))"
[ -f "$drive_c/tlx5_all/Uninstall.exe" ] || e2e_fail "no uninstaller installed"
[ -n "$(find "$public_desktop" -iname '*.lnk')" ] || e2e_fail "no shortcut on the all-users desktop"
[ -z "$(find "$(setup_desktop)" -iname '*.lnk')" ] || e2e_fail "a shortcut on the user's own desktop"
if wine reg query "$user_key" >/dev/null 2>&1; then e2e_fail "an entry below HKEY_CURRENT_USER"; fi
# The 64-bit view, where a 64-bit deployment agent and Programs and Features read it.
wine reg query "$machine_key" /reg:64 >"$E2E_DIR/logs/reg-query.txt" 2>&1 ||
  e2e_fail "no entry below HKEY_LOCAL_MACHINE: $(cat "$E2E_DIR/logs/reg-query.txt")"
tr -d '\r' <"$E2E_DIR/logs/reg-query.txt" | iconv -f cp866 -t utf-8 >"$E2E_ARTIFACTS/reg-query.txt" ||
  e2e_fail "reg query's output is not in code page 866"
value() { sed -n "s/^ *$1 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p" "$E2E_ARTIFACTS/reg-query.txt"; }
[ "$(value DisplayVersion)" = 'REG_SZ 3.2.0' ] || e2e_fail "DisplayVersion is \"$(value DisplayVersion)\""
[ "$(value InstallLocation)" = 'REG_SZ c:\tlx5_all' ] || e2e_fail "InstallLocation is \"$(value InstallLocation)\""
quiet=$(value QuietUninstallString | sed 's/^REG_SZ //')
[ "$quiet" = '"c:\tlx5_all\Uninstall.exe" /UNINSTALL /VERYSILENT' ] || e2e_fail "QuietUninstallString is \"$quiet\""
grep -q '^Scope=machine' "$drive_c/tlx5_all/Uninstall.lst" || e2e_fail "the record does not say it is the machine's"
e2e_log "installed for every user"

# The entry's quiet command line removes it all.
program=$(printf '%s' "$quiet" | sed 's/^"\([^"]*\)".*/\1/')
switches=$(printf '%s' "$quiet" | sed 's/^"[^"]*" *//')
# shellcheck disable=SC2086
e2e_start quiet "$program" $switches '/LOG=C:\uninstall.log'
e2e_wait_exit "$quiet_pid" 120
cp "$drive_c/uninstall.log" "$E2E_ARTIFACTS/uninstall.log" 2>/dev/null
[ "$e2e_status" = 0 ] || e2e_fail "$quiet ended with $e2e_status (log: $(cat "$drive_c/uninstall.log" 2>/dev/null))"
# The copy that ran on removes the uninstaller once it has ended.
for _ in $(seq 100); do [ -e "$drive_c/tlx5_all" ] || break; sleep 0.1; done
[ ! -e "$drive_c/tlx5_all" ] || e2e_fail "the installation folder stays: $(cd "$drive_c/tlx5_all" && find .)"
[ -z "$(find "$public_desktop" -iname '*.lnk')" ] || e2e_fail "the all-users shortcut stays"
if wine reg query "$machine_key" /reg:64 >/dev/null 2>&1; then e2e_fail "the entry below HKEY_LOCAL_MACHINE stays"; fi
e2e_log "removed with the quiet command line"

# The wizard with /ALLUSERS: the same windows, the installation the machine's.
e2e_start wizard setup.exe /ALLUSERS '/DIR=c:\tlx5_wizard' '/LOG=C:\wizard.log'
setup_click TlxSetup5_320 "Я принимаю условия лицензионного договора"
setup_click TInsMain "Дальше"
setup_click TInsVar "Дальше"
setup_click TInsDir "Дальше"
setup_click TNstr "Применить"
setup_shot TOKEY all-users-finish
setup_click TOKEY "Выход"
e2e_wait_exit "$wizard_pid" 60
cp "$drive_c/wizard.log" "$E2E_ARTIFACTS/wizard.log" 2>/dev/null
[ "$e2e_status" = 0 ] || e2e_fail "the wizard with /ALLUSERS ended with $e2e_status (log: $(cat "$drive_c/wizard.log" 2>/dev/null))"
[ -f "$drive_c/tlx5_wizard/Uninstall.exe" ] || e2e_fail "the wizard installed no uninstaller"
grep -qF 'registering the uninstaller c:\tlx5_wizard\Uninstall.exe for every user of the machine' "$drive_c/wizard.log" ||
  e2e_fail "the wizard's log does not say the installation is the machine's"
grep -q '^Scope=machine' "$drive_c/tlx5_wizard/Uninstall.lst" || e2e_fail "the wizard's record does not say it is the machine's"
[ -n "$(find "$public_desktop" -iname '*.lnk')" ] || e2e_fail "the wizard placed no shortcut on the all-users desktop"
[ -z "$(find "$(setup_desktop)" -iname '*.lnk')" ] || e2e_fail "the wizard placed a shortcut on the user's own desktop"
if wine reg query "$user_key" >/dev/null 2>&1; then e2e_fail "the wizard wrote an entry below HKEY_CURRENT_USER"; fi
wine reg query "$machine_key" /reg:64 2>/dev/null | tr -d '\r' | grep -q 'InstallLocation *REG_SZ *c:\\tlx5_wizard$' ||
  e2e_fail "the wizard wrote no entry below HKEY_LOCAL_MACHINE naming c:\\tlx5_wizard"
e2e_log "passed"
