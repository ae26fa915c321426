"""Reads the skin key data file (ui/toolkit/SkinKeys.tsv), the one source of the skin's vocabulary."""
import collections

Key = collections.namedtuple('Key', 'id key family kind user')

BITMAP_KEY_COUNT = 2024
COLOUR_KEY_COUNT = 19


def read_keys(path):
    """All keys in file order; checks what every user of the file relies on."""
    keys = []
    with open(path, encoding='ascii') as data:
        for number, line in enumerate(data, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#') or line.startswith('id\t'):
                continue
            fields = line.split('\t')
            if len(fields) != 5:
                raise ValueError('%s:%d: expected 5 tab-separated fields' % (path, number))
            keys.append(Key(int(fields[0]), *fields[1:]))
    bitmaps = [k for k in keys if k.kind != 'colour']
    colours = [k for k in keys if k.kind == 'colour']
    if len(bitmaps) != BITMAP_KEY_COUNT or len(colours) != COLOUR_KEY_COUNT:
        raise ValueError('%s: %d bitmap and %d colour keys' % (path, len(bitmaps), len(colours)))
    for table in (bitmaps, colours):
        if len({k.id for k in table}) != len(table) or len({k.key.lower() for k in table}) != len(table):
            raise ValueError('%s: ids and names must be unique (names without regard to case)' % path)
    if any(not 0 <= k.id <= 0x7FFF for k in keys):
        raise ValueError('%s: skin ids lie in 0..0x7FFF' % path)
    return bitmaps, colours
