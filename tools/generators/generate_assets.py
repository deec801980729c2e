#!/usr/bin/env python3
"""Builds the asset catalog: copies the listed icons of the installed open icon set, draws the generated images,
writes a Qt resource file and the C++ accessor constants. Fails when any catalogued entry cannot be resolved."""
import json
import math
import os
import sys

from generated_files import write_if_changed


def camel(name):
    parts = name.split('-')
    return parts[0] + ''.join(p[:1].upper() + p[1:] for p in parts[1:])


def svg(body, size=64, view=None):
    view = view or f"0 0 {size} {size}"
    # The picture keeps the proportions of its view box, so that fitting it into a frame keeps its shape.
    _, _, vw, vh = (float(v) for v in view.split())
    height = round(size * vh / vw, 3)
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{height:g}" viewBox="{view}">{body}</svg>\n'


def draw(kind, arg):
    if kind == 'fan-base':
        return svg(f'<circle cx="32" cy="32" r="30" fill="{arg}"/>')
    if kind == 'fan-blades':
        blades = ''.join(
            f'<ellipse cx="32" cy="16" rx="7" ry="14" fill="{arg}" transform="rotate({a} 32 32)"/>' for a in range(0, 360, 60))
        return svg(blades)
    if kind == 'fan-cover':
        return svg(f'<circle cx="32" cy="32" r="30" fill="none" stroke="{arg}" stroke-width="3"/>'
                   f'<circle cx="32" cy="32" r="7" fill="{arg}"/>')
    if kind == 'bolt-mask':
        return svg('<path d="M36 4 L14 36 H30 L26 60 L50 26 H34 Z" fill="#000"/>')
    if kind == 'bolt-mask-border':
        return svg('<path d="M36 4 L14 36 H30 L26 60 L50 26 H34 Z" fill="none" stroke="#000" stroke-width="3"/>')
    if kind == 'panel':
        return svg(f'<rect x="4" y="8" width="120" height="80" rx="8" fill="#F4F5F7" stroke="#C9CCD1"/>'
                   f'<text x="64" y="52" font-family="DejaVu Sans" font-size="12" text-anchor="middle" fill="#333">{arg}</text>',
                   128, "0 0 128 96")
    if kind == 'window':
        return svg(f'<rect x="2" y="2" width="156" height="116" rx="8" fill="#FFFFFF" stroke="#B9BCC2"/>'
                   f'<rect x="2" y="2" width="156" height="18" rx="8" fill="#E6E7EA"/>'
                   f'<circle cx="14" cy="11" r="4" fill="#FF5F57"/><circle cx="26" cy="11" r="4" fill="#FEBC2E"/>'
                   f'<circle cx="38" cy="11" r="4" fill="#28C840"/>'
                   f'<text x="80" y="70" font-family="DejaVu Sans" font-size="12" text-anchor="middle" fill="#333">{arg}</text>',
                   160, "0 0 160 120")
    if kind == 'button':
        return svg(f'<rect x="2" y="2" width="76" height="24" rx="6" fill="#0A84FF"/>'
                   f'<text x="40" y="19" font-family="DejaVu Sans" font-size="11" text-anchor="middle" fill="#fff">{arg}</text>',
                   80, "0 0 80 28")
    if kind == 'bar':
        return svg('<rect x="0" y="0" width="320" height="12" fill="#E6E7EA"/>', 320, "0 0 320 12")
    if kind == 'backdrop':
        return svg('<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#5B7CFA"/>'
                   '<stop offset="1" stop-color="#C86DD7"/></linearGradient></defs><rect width="256" height="160" fill="url(#g)"/>',
                   256, "0 0 256 160")
    if kind == 'app-badge':
        return svg('<rect x="4" y="4" width="56" height="56" rx="14" fill="#2F6BFF"/>'
                   '<path d="M18 44 V20 L32 34 L46 20 V44" fill="none" stroke="#fff" stroke-width="5" stroke-linejoin="round"/>')
    if kind == 'arc':
        return svg('<path d="M22 170 A 90 90 0 1 1 178 170" fill="none" stroke="#8E9299" stroke-width="4" stroke-linecap="round"/>',
                   200, "0 0 200 200")
    if kind in ('ring', 'ring-border'):
        stroke = 14 if kind == 'ring' else 2
        return svg(f'<circle cx="100" cy="100" r="90" fill="none" stroke="#D0D3D8" stroke-width="{stroke}"/>', 200, "0 0 200 200")
    if kind == 'dial':
        return svg('<circle cx="100" cy="100" r="98" fill="#F4F5F7" stroke="#C9CCD1" stroke-width="2"/>', 200, "0 0 200 200")
    if kind == 'ticks':
        count, length, width = (9, 14, 3) if arg == 'major' else (41, 7, 1.5)
        lines = []
        for i in range(count):
            a = math.radians(225 - 270 * i / (count - 1))
            x1, y1 = 100 + 88 * math.cos(a), 100 - 88 * math.sin(a)
            x2, y2 = 100 + (88 - length) * math.cos(a), 100 - (88 - length) * math.sin(a)
            lines.append(f'<line x1="{x1:.2f}" y1="{y1:.2f}" x2="{x2:.2f}" y2="{y2:.2f}" stroke="#6B6F76" stroke-width="{width}"/>')
        return svg(''.join(lines), 200, "0 0 200 200")
    if kind == 'tick-labels':
        labels = []
        for i, v in enumerate(range(0, 4001, 500)):
            a = math.radians(225 - 270 * i / 8)
            x, y = 100 + 62 * math.cos(a), 100 - 62 * math.sin(a) + 4
            labels.append(f'<text x="{x:.1f}" y="{y:.1f}" font-family="DejaVu Sans" font-size="10" text-anchor="middle" fill="#555">{v}</text>')
        return svg(''.join(labels), 200, "0 0 200 200")
    raise ValueError(f"unknown drawing kind {kind}")


def main():
    source_dir, icon_dir, out_dir = sys.argv[1:4]
    os.makedirs(os.path.join(out_dir, 'assets', 'images'), exist_ok=True)
    colors = json.load(open(os.path.join(source_dir, 'colors.json')))
    colors = {k: v for k, v in colors.items() if not k.startswith('_')}
    rows = []
    for line in open(os.path.join(source_dir, 'images.tsv'), encoding='utf-8'):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        name, group, source = line.split('\t')
        rows.append((name, group, source))

    missing = []
    for name, group, source in rows:
        target = os.path.join(out_dir, 'assets', 'images', name + '.svg')
        if source.startswith('tabler:'):
            src = os.path.join(icon_dir, source[len('tabler:'):] + '.svg')
            if not os.path.isfile(src):
                missing.append(f"{name} ({src})")
                continue
            data = open(src, encoding='utf-8').read()
        else:
            kind, _, arg = source[len('draw:'):].partition(':')
            data = draw(kind, arg)
        write_if_changed(target, data)
    if missing:
        sys.exit("asset catalog incomplete: " + ", ".join(missing))
    if len(colors) != 30 or len(rows) != 104:
        sys.exit(f"asset catalog must hold 30 colours and 104 images, has {len(colors)} and {len(rows)}")

    write_if_changed(os.path.join(out_dir, 'assets', 'colors.json'), json.dumps(colors, indent=1))
    qrc = ['<RCC><qresource prefix="/">', '  <file>assets/colors.json</file>']
    qrc += [f'  <file>assets/images/{name}.svg</file>' for name, _, _ in rows]
    qrc.append('</qresource></RCC>')
    write_if_changed(os.path.join(out_dir, 'assets.qrc'), '\n'.join(qrc) + '\n')

    out = ['// Generated from resources/assets by tools/generators/generate_assets.py.', '#pragma once',
           '#include "mavrel/support/AssetTypes.h"', '', 'namespace mavrel::Asset {', 'namespace Colors {']
    for c in colors:
        out.append(f'inline ColorAsset {c}{{"{c}"}};')
    out.append('} // namespace Colors')
    for group, ns in (('icons', 'Icons'), ('images', 'Images')):
        out.append(f'namespace {ns} {{')
        for name, g, _ in rows:
            if g == group:
                out.append(f'inline const ImageAsset {camel(name)}{{"{name}"}};')
        out.append(f'}} // namespace {ns}')
    out.append('// Every catalogued entry, including the images read only by name.')
    out.append('inline const char* const allColorNames[] = {' + ', '.join(f'"{c}"' for c in colors) + '};')
    out.append('inline const char* const allImageNames[] = {' + ', '.join(f'"{n}"' for n, _, _ in rows) + '};')
    out.append('} // namespace mavrel::Asset')
    write_if_changed(os.path.join(out_dir, 'include', 'mavrel', 'support', 'Assets.h'), '\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
