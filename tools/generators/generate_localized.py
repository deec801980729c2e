#!/usr/bin/env python3
"""Builds the Localized accessors from the catalogue's TSV files.

Usage: generate_localized.py --out DIR [--setting NAME=VALUE ...] FILE.tsv ...

Every file starts with the header line "key<TAB>default"; escapes in a default are \\n, \\t and \\\\.
"{{name}}" in a default is replaced by the value of the setting of that name.
The same key may stand in several files only with the same default.
Writes DIR/include/mavrel/strings/Localized.h, DIR/Localized.cpp, DIR/CatalogueKeys.cpp and
DIR/AccessorProbes.cpp, each only when its text changed, so that an unchanged catalogue rebuilds nothing.
"""
import argparse
import os
import re
import sys

from generated_files import write_if_changed

KEY_RE = re.compile(r'^[a-z][A-Za-z0-9]*(_[A-Za-z0-9]+)*$')
SETTING_RE = re.compile(r'\{\{([a-z_]+)\}\}')
# %% or %[N$][.P][length]conversion
SPEC_RE = re.compile(r'%(?:(%)|(?:([1-9][0-9]*)\$)?(?:\.([0-9]+))?(hh|h|ll|l|q|z|j|t)?([@diufFgGeE]))')
KIND_OF = {'@': '@', 'd': 'd', 'i': 'd', 'u': 'd', 'f': 'f', 'F': 'f', 'g': 'f', 'G': 'f', 'e': 'f', 'E': 'f'}
CPP_TYPE = {'@': 'const QString&', 'd': 'qint64', 'f': 'double'}
CPP_KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq emit signals slots'''.split())


class CatalogueError(Exception):
    pass


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            if i + 1 >= len(text):
                raise CatalogueError(f'{where}: a backslash ends the text')
            n = text[i + 1]
            if n == 'n':
                out.append('\n')
            elif n == 't':
                out.append('\t')
            elif n == '\\':
                out.append('\\')
            else:
                raise CatalogueError(f'{where}: unknown escape "\\{n}" (use \\n, \\t or \\\\)')
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def signature(text, where):
    """Returns the argument kinds by position ("" for a text without placeholders)."""
    kinds = {}
    sequential = 0
    i = 0
    while True:
        p = text.find('%', i)
        if p < 0:
            break
        m = SPEC_RE.match(text, p)
        if not m:
            raise CatalogueError(f'{where}: unsupported placeholder at "{text[p:p + 6]}" (write a percent sign as "%%")')
        i = m.end()
        if m.group(1):
            continue
        if m.group(2):
            pos = int(m.group(2))
        else:
            sequential += 1
            pos = sequential
        kind = KIND_OF[m.group(5)]
        if pos in kinds and kinds[pos] != kind:
            raise CatalogueError(f'{where}: argument {pos} is used with two different kinds')
        kinds[pos] = kind
    if kinds and sorted(kinds) != list(range(1, len(kinds) + 1)):
        raise CatalogueError(f'{where}: argument positions {sorted(kinds)} leave a gap')
    return ''.join(kinds[p] for p in sorted(kinds))


def accessor_name(key):
    words = key.split('_')
    return words[0] + ''.join(w[:1].upper() + w[1:] for w in words[1:])


def read_catalogue(paths, settings):
    entries = {}  # key -> (default, where)
    for path in paths:
        with open(path, encoding='utf-8', newline='') as f:
            content = f.read()
        if content.startswith('\ufeff'):
            content = content[1:]
        lines = content.split('\n')
        if lines and lines[-1] == '':
            lines.pop()
        name = os.path.basename(path)
        if not lines or lines[0].rstrip('\r') != 'key\tdefault':
            raise CatalogueError(f'{name}:1: the first line must be "key<TAB>default"')
        for number, line in enumerate(lines[1:], start=2):
            line = line.rstrip('\r')
            where = f'{name}:{number}'
            if not line.strip():
                continue
            cells = line.split('\t')
            if len(cells) != 2:
                raise CatalogueError(f'{where}: expected two columns separated by one tab, found {len(cells)}')
            key, raw = cells
            if not KEY_RE.match(key):
                raise CatalogueError(f'{where}: "{key}" is not a valid key')
            default = unescape(raw, where)

            def setting(m):
                if m.group(1) not in settings:
                    raise CatalogueError(f'{where}: no value given for the setting "{m.group(1)}"')
                return settings[m.group(1)]
            default = SETTING_RE.sub(setting, default)
            if not default:
                raise CatalogueError(f'{where}: key "{key}" has an empty default')
            if key in entries:
                known, known_where, _ = entries[key]
                if known != default:
                    raise CatalogueError(
                        f'{where}: key "{key}" has the default {default!r} here but {known!r} in {known_where}; '
                        'a key has exactly one English default')
                continue
            entries[key] = (default, where, name)
    catalogue = []
    names = {}
    for key in sorted(entries, key=lambda k: (k.lower(), k)):
        default, where, source = entries[key]
        sig = signature(default, f'{where} ({key})')
        name = accessor_name(key)
        if name in CPP_KEYWORDS:
            raise CatalogueError(f'{where}: the accessor name "{name}" of "{key}" is a C++ keyword')
        if name in names:
            raise CatalogueError(f'{where}: keys "{names[name]}" and "{key}" both give the accessor name "{name}"')
        names[name] = key
        catalogue.append((key, name, default, sig, source))
    return catalogue


def cpp_u16(text):
    out = ['u"']
    for ch in text:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        elif ch == '?':
            out.append('\\?')  # no trigraphs
        elif 0x20 <= o < 0x7f:
            out.append(ch)
        elif o <= 0xffff:
            out.append(f'\\u{o:04x}')
        else:
            out.append(f'\\U{o:08x}')
    out.append('"')
    return ''.join(out)


def comment_text(text):
    t = text.replace('\n', '\\n').replace('*/', '* /')
    return t if len(t) <= 100 else t[:97] + '…'


def params(sig):
    return ', '.join(f'{CPP_TYPE[k]} arg{i + 1}' for i, k in enumerate(sig))


def generate(catalogue, out):
    banner = '// Generated from src/4-support/strings/data/*.tsv by generate_localized.py. Do not edit.\n'
    h = [banner, '#pragma once\n\n#include <QString>\n#include <QtGlobal>\n\nnamespace mavrel {\n\n',
         '// The application\'s translatable texts, one accessor per catalogue key.\n'
         '// A text without placeholders is looked up once per process; one with placeholders at every call.\n'
         'class Localized final {\npublic:\n    Localized() = delete;\n\n']
    c = [banner, '#include "mavrel/strings/Localized.h"\n\n#include "mavrel/strings/Catalogue.h"\n\n',
         'namespace mavrel {\n\nusing strings::detail::catalogueEntry;\nusing strings::detail::lookupEntry;\n\n']
    for index, (key, name, default, sig, _) in enumerate(catalogue):
        h.append(f'    /// "{comment_text(default)}"\n')
        if sig:
            h.append(f'    static QString {name}({params(sig)});\n')
            args = ', '.join(f'strings::FormatArgument{{arg{i + 1}}}' for i in range(len(sig)))
            c.append(f'QString Localized::{name}({params(sig)})\n{{\n'
                     f'    const strings::FormatArgument args[] = {{{args}}};\n'
                     f'    return lookupEntry(catalogueEntry({index}), args);\n}}\n\n')
        else:
            h.append(f'    static QString {name}();\n')
            c.append(f'QString Localized::{name}()\n{{\n'
                     f'    static const QString text = lookupEntry(catalogueEntry({index}), {{}});\n'
                     f'    return text;\n}}\n\n')
    h.append('};\n\n} // namespace mavrel\n')
    c.append('} // namespace mavrel\n')
    k = [banner, '#include "mavrel/strings/Catalogue.h"\n\nnamespace mavrel::strings {\nnamespace {\n\n',
         'constexpr CatalogueKey kKeys[] = {\n']
    for key, name, default, sig, source in catalogue:
        k.append(f'    {{{cpp_u16(key)}, {cpp_u16(name)}, {cpp_u16(default)}, "{sig}", {cpp_u16(source)}}},\n')
    k.append('};\n\n} // namespace\n\n'
             'std::span<const CatalogueKey> catalogueKeys()\n{\n    return kKeys;\n}\n\n'
             'namespace detail {\nconst CatalogueKey& catalogueEntry(std::size_t index)\n{\n'
             '    return kKeys[index];\n}\n} // namespace detail\n\n} // namespace mavrel::strings\n')
    getter = {'@': 'QString', 'd': 'qint64', 'f': 'double'}
    pr = [banner, '#include "mavrel/strings/Catalogue.h"\n#include "mavrel/strings/Localized.h"\n\n',
          'namespace mavrel::strings {\nnamespace {\n\nconst AccessorProbe kProbes[] = {\n']
    for key, name, default, sig, _ in catalogue:
        call_args = ', '.join(f'std::get<{getter[kind]}>(a[{i}])' for i, kind in enumerate(sig))
        pr.append(f'    {{{cpp_u16(key)}, [](std::span<const FormatArgument> a) {{ '
                  f'{"(void)a; " if not sig else ""}return Localized::{name}({call_args}); }}}},\n')
    pr.append('};\n\n} // namespace\n\n'
              'std::span<const AccessorProbe> accessorProbes()\n{\n    return kProbes;\n}\n\n'
              '} // namespace mavrel::strings\n')
    write_if_changed(os.path.join(out, 'include', 'mavrel', 'strings', 'Localized.h'), ''.join(h))
    write_if_changed(os.path.join(out, 'AccessorProbes.cpp'), ''.join(pr))
    write_if_changed(os.path.join(out, 'Localized.cpp'), ''.join(c))
    write_if_changed(os.path.join(out, 'CatalogueKeys.cpp'), ''.join(k))


def main():
    ap = argparse.ArgumentParser(description='Generate the Localized accessors.')
    ap.add_argument('--out', required=True)
    ap.add_argument('--setting', action='append', default=[], metavar='NAME=VALUE')
    ap.add_argument('files', nargs='+')
    a = ap.parse_args()
    settings = {}
    for s in a.setting:
        name, sep, value = s.partition('=')
        if not sep:
            ap.error(f'--setting needs NAME=VALUE, got "{s}"')
        settings[name] = value
    try:
        catalogue = read_catalogue(sorted(a.files, key=os.path.basename), settings)
    except CatalogueError as e:
        print(f'error: string catalogue: {e}', file=sys.stderr)
        return 1
    generate(catalogue, a.out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
