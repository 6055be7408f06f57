#!/usr/bin/env python3
"""Checks a winget manifest tlxpack wrote, with PyYAML (Debian's python3-yaml) as the independent reader.

usage: check_winget.py MANIFEST_DIR ZIP DIST README

The three files parse and agree on the package; the installer's SHA-256 is the ZIP archive's; the
nested installer is in the archive, whose files are the distribution's byte for byte; the switches,
success codes and expected return codes are those of the README's manifest; the entry in the list of
installed programs is the suite's. Prints every failure and exits 1 when there is one.
"""
import hashlib
import os
import re
import sys
import zipfile

import yaml

manifest_dir, zip_path, dist, readme = sys.argv[1:5]
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


files = sorted(os.listdir(manifest_dir))
documents = {}
for name in files:
    with open(os.path.join(manifest_dir, name), encoding='utf-8') as f:
        documents[name] = yaml.safe_load(f)
by_type = {doc['ManifestType']: (name, doc) for name, doc in documents.items()}
expect(sorted(by_type) == ['defaultLocale', 'installer', 'version'], f'manifest types {sorted(by_type)}')
identifier = by_type['version'][1]['PackageIdentifier']
expect(by_type['version'][0] == identifier + '.yaml', 'version file name')
expect(by_type['installer'][0] == identifier + '.installer.yaml', 'installer file name')
expect(by_type['defaultLocale'][0] == identifier + '.locale.ru-RU.yaml', 'locale file name')
for name, doc in documents.items():
    expect(doc['PackageIdentifier'] == identifier, f'{name}: PackageIdentifier')
    expect(doc['PackageVersion'] == '3.2.0', f'{name}: PackageVersion {doc["PackageVersion"]!r}')
    expect(doc['ManifestVersion'] == '1.6.0', f'{name}: ManifestVersion')
locale = by_type['defaultLocale'][1]
for key in ('Publisher', 'PackageName', 'License', 'ShortDescription'):
    expect(bool(locale.get(key)), f'locale: {key} missing')

installer = by_type['installer'][1]
expect(installer['InstallerType'] == 'zip', 'InstallerType')
expect(installer['NestedInstallerType'] == 'exe', 'NestedInstallerType')
nested = [entry['RelativeFilePath'] for entry in installer['NestedInstallerFiles']]
# One archive, for the user and, with /ALLUSERS as an administrator, for every user of the machine.
expect('Scope' not in installer, 'a Scope for every installer at the root')
expect([entry.get('Scope') for entry in installer['Installers']] == ['user', 'machine'], 'installers for user and machine')
with open(zip_path, 'rb') as f:
    digest = hashlib.sha256(f.read()).hexdigest().upper()
for entry in installer['Installers']:
    expect(entry['InstallerSha256'] == digest, f'InstallerSha256 {entry["InstallerSha256"]} is not the archive\'s {digest}')
    expect(entry['InstallerUrl'] == installer['Installers'][0]['InstallerUrl'], 'one InstallerUrl')
    expect(entry['InstallerUrl'].startswith('https://'), 'InstallerUrl')
    expect(entry['Architecture'] in ('x86', 'x64'), 'Architecture')
user, machine = installer['Installers'][0], installer['Installers'][-1]
expect('InstallerSwitches' not in user and 'ElevationRequirement' not in user, 'the user\'s installer adds nothing')
expect(machine.get('InstallerSwitches') == {'Custom': '/ALLUSERS'}, f'machine switches {machine.get("InstallerSwitches")}')
expect(machine.get('ElevationRequirement') == 'elevationRequired', 'machine ElevationRequirement')

with zipfile.ZipFile(zip_path) as archive:
    expect(archive.testzip() is None, 'the archive has a damaged member')
    names = [info.filename for info in archive.infolist() if not info.is_dir()]
    for path in nested:
        expect(path in names, f'nested installer {path} not in the archive')
    on_disk = []
    for root, _, names_here in os.walk(dist):
        for name in names_here:
            on_disk.append(os.path.relpath(os.path.join(root, name), dist).replace(os.sep, '/'))
    expect(sorted(names) == sorted(on_disk), f'archive {sorted(names)} is not the distribution {sorted(on_disk)}')
    for name in names:
        if name in on_disk:
            with open(os.path.join(dist, name), 'rb') as f:
                expect(archive.read(name) == f.read(), f'{name} differs from the distribution')

# The README's manifest for setup.exe: its switches and codes are the ones the manifest must carry.
with open(readme, encoding='utf-8') as f:
    text = f.read()
block = re.search(r'A winget manifest for `setup.exe`:\n\n```yaml\n(.*?)```', text, re.S)
expect(block is not None, 'the README has no winget manifest block')
if block:
    documented = yaml.safe_load(block.group(1))
    for key in ('InstallerSwitches', 'InstallerSuccessCodes', 'ExpectedReturnCodes'):
        expect(installer.get(key) == documented.get(key), f'{key}: {installer.get(key)} is not the README\'s {documented.get(key)}')

apps = installer['AppsAndFeaturesEntries']
expect(len(apps) == 1, 'one AppsAndFeaturesEntries entry')
expect(apps[0]['ProductCode'] == 'TlxSetup5_320', 'ProductCode is the registry key')
expect(apps[0]['DisplayVersion'] == '3.2.0', 'DisplayVersion')
expect(apps[0]['Publisher'] == locale['Publisher'], 'Publisher')
expect(apps[0]['DisplayName'] == 'ТЛК 5 (редакция 3.2.0)', 'DisplayName')

for failure in failures:
    print(failure)
print('ok' if not failures else f'{len(failures)} failures')
sys.exit(1 if failures else 0)
