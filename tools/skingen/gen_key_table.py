"""Writes the C++ key tables from the skin key data file: gen_key_table.py SkinKeys.tsv out.cpp"""
import sys

from skin_keys import read_keys


def table(name, keys):
    lines = ['const SkinKey %s[] = {' % name]
    lines += ['    {%d, "%s", "%s"},' % (k.id, k.key, k.family) for k in keys]
    lines.append('};')
    return '\n'.join(lines)


def main(source, target):
    bitmaps, colours = read_keys(source)
    text = '\n'.join([
        '// Generated from ui/toolkit/SkinKeys.tsv by tools/skingen/gen_key_table.py; do not edit.',
        '#include "ui/toolkit/SkinKeys.h"',
        '',
        'namespace ui {',
        'namespace {',
        table('kBitmapKeys', bitmaps),
        table('kColourKeys', colours),
        'static_assert(std::size(kBitmapKeys) == kBitmapKeyCount);',
        'static_assert(std::size(kColourKeys) == kColourKeyCount);',
        '} // namespace',
        '',
        'std::span<const SkinKey> bitmapKeys() { return kBitmapKeys; }',
        'std::span<const SkinKey> colourKeys() { return kColourKeys; }',
        '',
        '} // namespace ui',
        ''])
    with open(target, 'w', encoding='ascii') as out:
        out.write(text)


if __name__ == '__main__':
    main(*sys.argv[1:])
