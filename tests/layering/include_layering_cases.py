#!/usr/bin/env python3
"""The include layering check names every upward include of a small tree, and nothing else.

    include_layering_cases.py <include_layering.py>

The fixture holds the includes that must be caught (into a higher folder, from a folder nested
inside the one it includes from, in angle brackets, through a relative path) beside those that
must pass (downward, within the folder, beside the file, commented out, system headers, from
tests/).
"""
import os
import re
import subprocess
import sys

CHECK = sys.argv[1]
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
ORDER = ["platform", "core", "VorUzu/model", "VorUzu/comm", "VorUzu", "document", "app"]

# (file and line, the folder above it that the include reaches)
EXPECTED = {
    ("core/Archive.cpp:2", "document/"),
    ("VorUzu/model/Node.cpp:3", "VorUzu/"),
    ("VorUzu/model/Node.cpp:4", "document/"),
    ("VorUzu/Service.h:3", "document/"),
}


def main():
    result = subprocess.run([sys.executable, CHECK, FIXTURE, *ORDER], capture_output=True, text=True)
    found = set(re.findall(r"^(\S+:\d+): includes .* of (\S+), which lies above", result.stderr, re.MULTILINE))
    failures = []
    if result.returncode != 1:
        failures.append(f"exit code {result.returncode}, expected 1")
    failures += [f"not caught: {place} reaching {folder}" for place, folder in sorted(EXPECTED - found)]
    failures += [f"wrongly named: {place} reaching {folder}" for place, folder in sorted(found - EXPECTED)]
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(result.stderr, file=sys.stderr)
        return 1
    print(f"{len(EXPECTED)} upward includes caught, nothing else named")
    return 0


if __name__ == "__main__":
    sys.exit(main())
