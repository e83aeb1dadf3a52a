#!/usr/bin/env python3
"""Checks that every #include in src/ runs from a layer to the same or a lower one, that
window folders of one level do not include each other, and that nothing below ui/ includes a
Qt Widgets header. Above ui/, a window file (one that includes a widget or ui/ header, itself or
through its header of the same name) holds no SQL text: its statements live in a data class
of its folder; and a data class (a file named ...Data) includes no widget or ui/ header.
Prints each offending line; exit status 1 when there is one.

    scripts/check-layers.py [SRC_DIR]      (default: src beside this script)

The order, lowest first (docs/ARCHITECTURE.md explains it):"""
import os
import re
import sys

# (rank, name); a path is matched by the longest prefix below.
LAYERS = [
    ("platform/", 0),
    ("db/", 1),
    ("schema/", 2),
    ("tariff/", 3),
    ("reports/", 4),                      # the report core: engine, xlsx, directory prints
    ("reports/tarif/", 5),                # the tarification family
    ("reports/ReportRegistry.cpp", 6),    # the registry of all families
    ("reports/ReportCommand.", 6),
    ("session/", 7),
    ("ui/", 8),
    ("reports/preview/", 9),              # report windows
    ("reports/tarif/print/", 9),
    ("directories/", 10),
    ("staff/", 11),
    ("personnel/", 12),
    ("bulk/", 13),
    ("maintenance/", 13),
    ("app/", 14),
    ("tools/", 14),
]
UI_RANK = 8
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# SQL in a string literal: the start of a statement after the opening quote or a blank
SQL_TEXT = re.compile(r'"(?:[^"\n]*\s)?(SELECT\s|INSERT\s+INTO\s|DELETE\s+FROM\s|UPDATE\s+[A-Z_]+\s+SET\s|EXECUTE\s+PROCEDURE\s)')


REPORT_CORE = ("engine", "xlsx", "directory")


def layer_of(path):
    parts = path.split("/")
    # every report family folder (reports/tarif, reports/<new family>) sits above the core
    if parts[0] == "reports" and len(parts) > 2 and parts[1] not in REPORT_CORE and parts[1] != "preview":
        if len(parts) > 3 and parts[2] == "print":
            return ("reports/" + parts[1] + "/print/", 9)
        return ("reports/" + parts[1] + "/", 5)
    best = None
    for prefix, rank in LAYERS:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, rank)
    return best


def widget_headers():
    names = set()
    for root in ("/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets"):
        if os.path.isdir(root):
            names.update(n for n in os.listdir(root) if not n.endswith(".h") or n.startswith("q"))
    return names


def uses_widgets(full, widgets):
    """Whether the file includes a widget header or a ui/ header."""
    if not os.path.exists(full):
        return False
    with open(full, encoding="utf-8") as fh:
        for line in fh:
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            if kind == "<" and (target.startswith("QtWidgets/") or target.split("/")[-1] in widgets):
                return True
            if kind == '"' and target.startswith("ui/"):
                return True
    return False


def check_window_and_data_files(src, rel, full, own, widgets, problems):
    if own[1] <= UI_RANK:
        return
    stem = os.path.splitext(full)[0]
    window = uses_widgets(full, widgets) or uses_widgets(stem + ".h", widgets)
    data = os.path.basename(stem).endswith("Data")
    if data and uses_widgets(full, widgets):
        problems.append(f"{rel}: a data class includes a widget or ui/ header")
    if window and not data:
        with open(full, encoding="utf-8") as fh:
            for n, line in enumerate(fh, 1):
                if SQL_TEXT.search(line):
                    problems.append(f"{rel}:{n}: SQL text in a window file (it belongs in a data class)")


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    widgets = widget_headers()
    problems = []
    for root, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            full = os.path.join(root, f)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                continue
            check_window_and_data_files(src, rel, full, own, widgets, problems)
            with open(full, encoding="utf-8") as fh:
                for n, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    if kind == "<":
                        base = target.split("/")[-1]
                        if own[1] < UI_RANK and (target.startswith("QtWidgets/") or base in widgets):
                            problems.append(f"{rel}:{n}: widget header <{target}> below ui/")
                        continue
                    to = layer_of(target)
                    if to is None:
                        continue
                    if to[1] > own[1]:
                        problems.append(f"{rel}:{n}: includes {target} from a higher layer ({own[0]} -> {to[0]})")
                    elif to[1] == own[1] and to[0] != own[0] and own[1] >= 10:
                        problems.append(f"{rel}:{n}: window folders of one level include each other ({own[0]} -> {to[0]})")
    for p in problems:
        print(p)
    if problems:
        return 1
    print("include layers: all includes run downward; no SQL text in window files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
