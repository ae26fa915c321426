#!/usr/bin/env python3
"""The resource generator refuses tables with mistakes, naming the file and line.

    generator_refusals.py <generate_resources.py> <res folder>

Each case copies the real tables, puts one mistake in and expects the generator to fail with
the message; the unchanged tables must generate.
"""
import os
import shutil
import subprocess
import sys
import tempfile

GENERATOR, SOURCE = sys.argv[1], sys.argv[2]
TABLES = ["strings.tsv", "commands.tsv", "menus.txt", "accelerators.tsv", "dialogs.txt"]

# (what, table, text appended to it, fragment the error names)
CASES = [
    ("a menu item whose command has no entry", "menus.txt",
     "menu\t999\tIDR_TEST\npopup\tTest\nitem\tID_NOT_THERE\tText\nend\nend\n", "ID_NOT_THERE is no command"),
    ("one symbol with two numbers", "strings.tsv", "9999\tIDS_PROGRAM_NAME\tOther\n",
     "IDS_PROGRAM_NAME is 9999 here but 490"),
    ("a string id given twice", "strings.tsv", "490\tIDS_OTHER_NAME\tOther\n", "string 490 is given twice"),
    ("a command id given twice", "commands.tsv", "57600\tID_OTHER_NEW\n", "command 57600 is given twice"),
    ("a key that does not exist", "accelerators.tsv", "IDR_MAINFRAME\tCtrl+Hyper+1\tID_FILE_NEW\n",
     "'Ctrl+Hyper+1' is not a key"),
    ("a key given twice in a table", "accelerators.tsv", "IDR_MAINFRAME\tCtrl+N\tID_FILE_OPEN\n",
     "Ctrl+N is given twice"),
    ("an accelerator table that is no menu", "accelerators.tsv", "IDR_NOWHERE\tCtrl+N\tID_FILE_NEW\n",
     "IDR_NOWHERE is no menu"),
    ("a control outside its dialog", "dialogs.txt",
     "dialog\t998\tIDD_TEST\t50\t20\tpopup\tTest\ncontrol\tIDOK\t1\tpush\t40\t5\t20\t10\t-\tOK\n",
     "control IDOK reaches outside dialog 998"),
    ("a control id given twice in a dialog", "dialogs.txt",
     "dialog\t998\tIDD_TEST\t50\t40\tpopup\tTest\ncontrol\tIDOK\t1\tpush\t1\t1\t20\t10\t-\tOK\n"
     "control\tIDOK\t1\tpush\t1\t20\t20\t10\t-\tOK\n", "control 1 is given twice in dialog 998"),
    ("an unknown control flag", "dialogs.txt",
     "dialog\t998\tIDD_TEST\t50\t40\tpopup\tTest\ncontrol\tIDOK\t1\tpush\t1\t1\t20\t10\tshiny\tOK\n",
     "flag 'shiny'"),
    ("an unknown escape", "strings.tsv", "9998\tIDS_TEST\tbad \\q escape\n", "unknown escape"),
    ("a menu that is not closed", "menus.txt", "menu\t997\tIDR_OPEN_END\npopup\tTest\n", "menu 997 is not closed"),
    ("a line without its fields", "commands.tsv", "12345\n", "expected id and symbol"),
]


def run(folder):
    output = os.path.join(folder, "out")
    return subprocess.run([sys.executable, GENERATOR, folder, output], capture_output=True, text=True)


def copy_tables(folder):
    for table in TABLES:
        shutil.copy(os.path.join(SOURCE, table), folder)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        copy_tables(folder)
        result = run(folder)
        if result.returncode != 0:
            failures.append(f"the project's tables were refused: {result.stderr.strip()}")
    for what, table, addition, fragment in CASES:
        with tempfile.TemporaryDirectory() as folder:
            copy_tables(folder)
            with open(os.path.join(folder, table), "a", encoding="utf-8") as handle:
                handle.write(addition)
            result = run(folder)
            if result.returncode == 0:
                failures.append(f"{what}: accepted")
            elif fragment not in result.stderr or f"{table}:" not in result.stderr:
                failures.append(f"{what}: expected '{fragment}' with the line of {table}, got '{result.stderr.strip()}'")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} refusals as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
