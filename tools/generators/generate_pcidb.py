#!/usr/bin/env python3
"""Turns the system's pci.ids into the PCI name table the graphics area loads on demand.

Layout: {"<vendor>": {"name": ..., "devices": {"<device>": {"name": ..., "<subdevice>": {"name": ...}}}}},
every id four lower-case hex digits. Subsystems are keyed by the subsystem device id alone; when two boards
of different subsystem vendors share one, the first listed wins. The device classes section is left out.
Usage: generate_pcidb.py <pci.ids> <out.json>
"""
import json
import os
import re
import sys

from generated_files import write_if_changed

HEX4 = re.compile(r'^[0-9a-f]{4}$')


def parse(lines):
    db = {}
    vendor = device = None
    for raw in lines:
        line = raw.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        if line.startswith('C '):
            break  # device classes follow; not needed
        if not line.startswith('\t'):
            ident, _, name = line.partition(' ')
            ident = ident.lower()
            if not HEX4.match(ident):
                vendor = device = None
                continue
            vendor = db.setdefault(ident, {'name': name.strip(), 'devices': {}})
            device = None
        elif line.startswith('\t\t'):
            if device is None:
                continue
            parts = line.strip().split(None, 2)
            if len(parts) < 3:
                continue
            sub = parts[1].lower()
            if HEX4.match(sub) and sub != 'name' and sub not in device:
                device[sub] = {'name': parts[2].strip()}
        else:
            if vendor is None:
                continue
            ident, _, name = line.strip().partition(' ')
            ident = ident.lower()
            if not HEX4.match(ident):
                device = None
                continue
            device = vendor['devices'].setdefault(ident, {'name': name.strip()})
    return db


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding='utf-8', errors='replace') as f:
        db = parse(f)
    text = json.dumps(db, ensure_ascii=False, separators=(',', ':'), sort_keys=True)
    out = sys.argv[2]
    write_if_changed(out, text)


if __name__ == '__main__':
    main()
