#!/usr/bin/env python3
"""Turns the resource tables of this folder into C++.

    generate_resources.py <source folder> <output folder>

Reads strings.tsv, commands.tsv, menus.txt, accelerators.tsv and dialogs.txt and writes
res/ResourceIds.h (one constant per symbol), res/StringTableData.h (the sorted string table, a
constexpr array so that a lookup of a missing id can fail the build) and res/ResourceTables.cpp
(menus, accelerators, dialog templates). Every mistake a table can hold (a symbol with two
numbers, a number given twice, a command or control that has no symbol, a control outside its
dialog) stops the build with the file and line.
"""
import os
import re
import sys


class TableError(Exception):
    pass


class Symbols:
    """Every symbol of every table with its one number."""

    def __init__(self):
        self.number = {}
        self.kind = {}
        self.where = {}

    def define(self, symbol, number, kind, where):
        if not re.fullmatch(r"[A-Z][A-Z0-9_]*", symbol):
            raise TableError(f"{where}: '{symbol}' is not a resource symbol (capitals, digits, _)")
        known = self.number.get(symbol)
        if known is not None and known != number:
            raise TableError(f"{where}: {symbol} is {number} here but {known} at {self.where[symbol]}")
        if known is None:
            self.number[symbol] = number
            self.kind[symbol] = kind
            self.where[symbol] = where

    def require(self, symbol, kinds, where):
        if symbol not in self.number or self.kind[symbol] not in kinds:
            raise TableError(f"{where}: {symbol} is no {' or '.join(kinds)} of the tables")
        return self.number[symbol]


def table_lines(path):
    """(line number, fields) of every line that is neither blank nor a comment."""
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            yield f"{os.path.basename(path)}:{number}", line.split("\t")


def parse_number(text, where):
    if not re.fullmatch(r"\d+", text):
        raise TableError(f"{where}: '{text}' is not a number")
    return int(text)


def unescape(text, where):
    """The table's escapes (\\n, \\t, \\\\, \\") to the characters they stand for."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in 'nt\\"':
                raise TableError(f"{where}: unknown escape in '{text}'")
            out.append({"n": "\n", "t": "\t", "\\": "\\", '"': '"'}[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def cpp_string(text):
    escaped = []
    for c in text:
        if c in '\\"':
            escaped.append("\\" + c)
        elif c == "\n":
            escaped.append("\\n")
        elif c == "\t":
            escaped.append("\\t")
        elif ord(c) < 0x20:
            escaped.append(f"\\x{ord(c):02x}")
        else:
            escaped.append(c)
    return '"' + "".join(escaped) + '"'


def read_strings(path, symbols):
    strings = {}
    for where, fields in table_lines(path):
        if len(fields) != 3:
            raise TableError(f"{where}: expected id, symbol and text separated by tabs")
        number = parse_number(fields[0], where)
        if number in strings:
            raise TableError(f"{where}: string {number} is given twice")
        # A command's tool tip carries the command's symbol; the commands table defines it.
        kind = "command" if fields[1].startswith("ID_") else "string"
        symbols.define(fields[1], number, kind, where)
        strings[number] = unescape(fields[2], where)
    return strings


def read_commands(path, symbols):
    seen = set()
    for where, fields in table_lines(path):
        if len(fields) != 2:
            raise TableError(f"{where}: expected id and symbol separated by a tab")
        number = parse_number(fields[0], where)
        if number in seen:
            raise TableError(f"{where}: command {number} is given twice")
        seen.add(number)
        symbols.define(fields[1], number, "command", where)


def read_menus(path, symbols):
    """Menus as (id, symbol, entries); an entry is (kind, command id, text)."""
    menus = []
    current = None
    depth = 0
    for where, fields in table_lines(path):
        keyword = fields[0]
        if keyword == "menu":
            if current is not None:
                raise TableError(f"{where}: menu inside menu {current[0]}")
            if len(fields) != 3:
                raise TableError(f"{where}: expected 'menu', id and symbol")
            number = parse_number(fields[1], where)
            if any(menu[0] == number for menu in menus):
                raise TableError(f"{where}: menu {number} is given twice")
            symbols.define(fields[2], number, "menu", where)
            current = (number, fields[2], [])
            depth = 0
            continue
        if current is None:
            raise TableError(f"{where}: '{keyword}' outside a menu")
        entries = current[2]
        if keyword == "popup":
            if len(fields) != 2:
                raise TableError(f"{where}: expected 'popup' and its text")
            entries.append(("Popup", 0, unescape(fields[1], where)))
            depth += 1
        elif keyword == "item":
            if len(fields) != 3:
                raise TableError(f"{where}: expected 'item', command symbol and text")
            command = symbols.require(fields[1], ["command"], where)
            entries.append(("Item", command, unescape(fields[2], where)))
        elif keyword == "separator":
            entries.append(("Separator", 0, ""))
        elif keyword == "end":
            if depth == 0:
                if not entries or entries[0][0] != "Popup":
                    raise TableError(f"{where}: menu {current[0]} has no submenu")
                menus.append(current)
                current = None
            else:
                entries.append(("EndPopup", 0, ""))
                depth -= 1
        else:
            raise TableError(f"{where}: unknown keyword '{keyword}'")
    if current is not None:
        raise TableError(f"{os.path.basename(path)}: menu {current[0]} is not closed with 'end'")
    return menus


KEY_NAMES = {"Insert", "Delete", "Backspace", "Left", "Right", "Up", "Down", "Home", "End",
             "PgUp", "PgDown", "Return", "Escape", "Tab", "Space"}


def read_accelerators(path, symbols):
    accelerators = []
    seen = set()
    for where, fields in table_lines(path):
        if len(fields) != 3:
            raise TableError(f"{where}: expected table symbol, key and command symbol")
        table = symbols.require(fields[0], ["menu"], where)
        parts = fields[1].split("+")
        key = parts[-1]
        if any(modifier not in ("Ctrl", "Alt", "Shift") for modifier in parts[:-1]) or not (
                re.fullmatch(r"[A-Z0-9]", key) or re.fullmatch(r"F([1-9]|1[0-2])", key) or key in KEY_NAMES):
            raise TableError(f"{where}: '{fields[1]}' is not a key")
        if (table, fields[1]) in seen:
            raise TableError(f"{where}: {fields[1]} is given twice in its table")
        seen.add((table, fields[1]))
        command = symbols.require(fields[2], ["command"], where)
        accelerators.append((table, fields[1], command))
    return accelerators


CONTROL_KINDS = {
    "push": "PushButton", "defpush": "DefPushButton", "check": "CheckBox", "radio": "RadioButton",
    "group": "GroupBox", "static": "Static", "picture": "Picture", "edit": "Edit",
    "listbox": "ListBox", "combo": "ComboBox", "list": "ListView", "tree": "TreeView",
    "tab": "TabControl", "progress": "ProgressBar", "spin": "SpinButton", "frame": "Frame",
    "custom": "Custom",
}
CONTROL_FLAGS = {
    "firstofgroup": "FirstOfGroup", "disabled": "Disabled", "hidden": "Hidden", "sorted": "Sorted",
    "ownerdraw": "OwnerDraw", "center": "Centered", "right": "RightAligned", "border": "Border",
    "number": "Number", "password": "Password", "readonly": "ReadOnly", "multiline": "MultiLine",
    "vscroll": "VerticalScroll", "smooth": "Smooth", "notify": "Notify",
}
DIALOG_STYLES = {"popup": "Popup", "child": "Child"}


def read_dialogs(path, symbols):
    dialogs = []
    current = None
    for where, fields in table_lines(path):
        keyword = fields[0]
        if keyword == "dialog":
            if len(fields) != 7:
                raise TableError(f"{where}: expected 'dialog', id, symbol, width, height, style, caption")
            number = parse_number(fields[1], where)
            if any(dialog[0] == number for dialog in dialogs):
                raise TableError(f"{where}: dialog {number} is given twice")
            symbols.define(fields[2], number, "dialog", where)
            if fields[5] not in DIALOG_STYLES:
                raise TableError(f"{where}: style '{fields[5]}' is none of {', '.join(DIALOG_STYLES)}")
            current = (number, fields[2], parse_number(fields[3], where), parse_number(fields[4], where),
                       DIALOG_STYLES[fields[5]], unescape(fields[6], where), [])
            dialogs.append(current)
        elif keyword == "control":
            if current is None:
                raise TableError(f"{where}: control outside a dialog")
            if len(fields) != 10:
                raise TableError(f"{where}: expected 'control', symbol, id, kind, x, y, width, height, flags, text")
            number = parse_number(fields[2], where)
            symbols.define(fields[1], number, "control", where)
            if fields[3] not in CONTROL_KINDS:
                raise TableError(f"{where}: control kind '{fields[3]}' is none of {', '.join(CONTROL_KINDS)}")
            x, y, width, height = (parse_number(value, where) for value in fields[4:8])
            if x + width > current[2] or y + height > current[3]:
                raise TableError(f"{where}: control {fields[1]} reaches outside dialog {current[0]}")
            flags = []
            if fields[8] != "-":
                for flag in fields[8].split(","):
                    if flag not in CONTROL_FLAGS:
                        raise TableError(f"{where}: flag '{flag}' is none of {', '.join(CONTROL_FLAGS)}")
                    flags.append(CONTROL_FLAGS[flag])
            if number != 0xFFFF and any(control[0] == number for control in current[6]):
                raise TableError(f"{where}: control {number} is given twice in dialog {current[0]}")
            current[6].append((number, CONTROL_KINDS[fields[3]], unescape(fields[9], where), x, y, width, height, flags))
        else:
            raise TableError(f"{where}: unknown keyword '{keyword}'")
    return dialogs


HEADER_NOTE = "// Generated by res/generate_resources.py from the tables in res/; edit the tables, not this.\n"


def ids_header(symbols):
    lines = ["#pragma once", HEADER_NOTE.rstrip(), "", "namespace res {", ""]
    for kind, title in (("string", "Strings"), ("command", "Commands"), ("menu", "Menus and accelerator tables"),
                        ("dialog", "Dialog templates"), ("control", "Dialog controls")):
        lines.append(f"// {title}.")
        for symbol in sorted((s for s in symbols.number if symbols.kind[s] == kind), key=lambda s: (symbols.number[s], s)):
            lines.append(f"inline constexpr unsigned {symbol} = {symbols.number[symbol]};")
        lines.append("")
    lines.append("} // namespace res")
    return "\n".join(lines) + "\n"


def strings_header(strings):
    lines = ["#pragma once", HEADER_NOTE.rstrip(), "#include \"res/StringEntry.h\"", "", "namespace res {", "",
             "// Sorted by id.", "inline constexpr StringEntry kStringTable[] = {"]
    for number in sorted(strings):
        lines.append(f"    {{{number}, {cpp_string(strings[number])}}},")
    lines += ["};", "", "} // namespace res"]
    return "\n".join(lines) + "\n"


def tables_source(menus, accelerators, dialogs):
    lines = [HEADER_NOTE.rstrip(), "#include \"res/Resources.h\"", "", "namespace res {", "", "namespace {", ""]
    for number, symbol, entries in menus:
        lines.append(f"constexpr MenuEntry kMenu{number}[] = {{")
        for kind, command, text in entries:
            lines.append(f"    {{MenuEntry::{kind}, {command}, {cpp_string(text)}}},")
        lines.append("};")
    for number, symbol, width, height, style, caption, controls in dialogs:
        if not controls:
            continue
        lines.append(f"constexpr DialogControl kDialog{number}[] = {{")
        for cid, kind, text, x, y, w, h, flags in controls:
            flag_text = " | ".join(f"DialogControl::{flag}" for flag in flags) or "0"
            lines.append(f"    {{{cid}, DialogControl::{kind}, {cpp_string(text)}, {x}, {y}, {w}, {h}, {flag_text}}},")
        lines.append("};")
    lines.append("constexpr MenuResource kMenuTable[] = {")
    for number, symbol, entries in sorted(menus):
        lines.append(f"    {{{number}, kMenu{number}}},")
    lines += ["};", "constexpr Accelerator kAcceleratorTable[] = {"]
    for table, key, command in sorted(accelerators, key=lambda a: a[0]):
        lines.append(f"    {{{table}, {cpp_string(key)}, {command}}},")
    lines += ["};", "constexpr DialogTemplate kDialogTable[] = {"]
    for number, symbol, width, height, style, caption, controls in sorted(dialogs):
        span = f"kDialog{number}" if controls else "{}"
        lines.append(f"    {{{number}, DialogTemplate::{style}, {cpp_string(caption)}, {width}, {height}, {span}}},")
    lines += ["};", "", "} // namespace", "",
              "std::span<const MenuResource> menus() { return kMenuTable; }",
              "std::span<const Accelerator> allAccelerators() { return kAcceleratorTable; }",
              "std::span<const DialogTemplate> dialogs() { return kDialogTable; }", "", "} // namespace res"]
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as handle:
            if handle.read() == text:
                return
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, output = sys.argv[1], sys.argv[2]
    symbols = Symbols()
    try:
        read_commands(os.path.join(source, "commands.tsv"), symbols)
        strings = read_strings(os.path.join(source, "strings.tsv"), symbols)
        menus = read_menus(os.path.join(source, "menus.txt"), symbols)
        accelerators = read_accelerators(os.path.join(source, "accelerators.tsv"), symbols)
        dialogs = read_dialogs(os.path.join(source, "dialogs.txt"), symbols)
    except TableError as error:
        print(f"res/{error}", file=sys.stderr)
        return 1
    write_if_changed(os.path.join(output, "res", "ResourceIds.h"), ids_header(symbols))
    write_if_changed(os.path.join(output, "res", "StringTableData.h"), strings_header(strings))
    write_if_changed(os.path.join(output, "res", "ResourceTables.cpp"), tables_source(menus, accelerators, dialogs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
