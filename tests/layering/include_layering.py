#!/usr/bin/env python3
"""Every source folder includes only from itself and the folders below it.

    include_layering.py <project root> <folder>...

The folders come lowest first (the build's VOLMARA_SOURCE_DIRS). A file belongs to the deepest
listed folder that holds it, so VorUzu/model/ sits below VorUzu/ although it lies inside it.
Each include that reaches a folder further up the list is named with its file and line, and the
check fails. Quoted includes are resolved as the compiler does, beside the including file first;
includes in angle brackets count when they name a file of the project, since every library puts
the project root on the include path. Folders not listed (tests/, benchmarks/, tools/) may
include anything.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*((["<])([^">]+)[">])')


def owning_folder(path, folders):
    """The deepest listed folder holding a root-relative path, or None."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def included_path(root, including, delimiter, name):
    """The root-relative path an include names, or None when it names nothing of the project."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if delimiter == '"' and not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return beside
    from_root = os.path.normpath(name)
    if delimiter == "<" and not os.path.isfile(os.path.join(root, from_root)):
        return None  # a system or third-party header
    return from_root  # quoted: may also be generated into the build tree under the same path


def upward_includes(root, folders):
    rank = {folder: position for position, folder in enumerate(folders)}
    for folder in folders:
        for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
            subdirectories.sort()
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                including = os.path.relpath(os.path.join(directory, file_name), root)
                if owning_folder(including, folders) != folder:
                    continue  # a listed folder deeper down, walked on its own
                with open(os.path.join(root, including), encoding="utf-8", errors="replace") as source:
                    for line_number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        spelled, delimiter, name = match.groups()
                        target = included_path(root, including, delimiter, name)
                        target_folder = target and owning_folder(target, folders)
                        if target_folder and rank[target_folder] > rank[folder]:
                            yield (f"{including}:{line_number}: includes {spelled}"
                                   f" of {target_folder}/, which lies above {folder}/")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, folders = sys.argv[1], [folder.rstrip("/") for folder in sys.argv[2:]]
    violations = list(upward_includes(root, folders))
    for violation in violations:
        print(violation, file=sys.stderr)
    if violations:
        print(f"{len(violations)} includes reach a folder above their own (order, lowest first: "
              f"{' '.join(folders)})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
