#!/usr/bin/env python3
"""The dependency picture of README.md, drawn from the build's target graph.

Each library and program with its folder and the targets it needs directly: the links that no
other of its links already brings along (the graph's transitive reduction); the programs
first, each library below every target that uses it, so every arrow points to a later line. Tests, benchmarks and fuzzers are left out.

usage: dependency-picture.py --manifest FILE                 print the picture
       dependency-picture.py --manifest FILE --check README  exit 1 when README's differs
       dependency-picture.py --manifest FILE --update README write it into README
The picture stands in README between the lines BEGIN and END below.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from target_graph import TargetGraph  # noqa: E402

BEGIN = "<!-- dependency picture: scripts/dependency-picture.py writes it from the build -->"
END = "<!-- end of the dependency picture -->"
NOT_SHIPPED = ("tests", "bench", "fuzz")


def product_targets(graph):
    return [t for t in graph.targets.values() if t.folder.split("/")[0] not in NOT_SHIPPED]


def depths(graph, names):
    """0 for a target that none of names needs (the programs), else one more than the deepest
    of those that need it: the programs stand on top, each library below all that use it."""
    users = {name: [n for n in names if name in graph.targets[n].links] for name in names}
    found = {}

    def depth(name):
        if name not in found:
            found[name] = 1 + max((depth(n) for n in users[name]), default=-1)
        return found[name]

    for name in names:
        depth(name)
    return found


def direct_needs(graph, name):
    """The links of name that no other of its links reaches."""
    links = graph.targets[name].links
    return [n for n in links
            if not any(n in graph.reachable(other) for other in links if other != n)]


def picture(graph):
    targets = product_targets(graph)
    numbers = depths(graph, [t.name for t in targets])
    ordered = sorted(targets, key=lambda t: (numbers[t.name], t.folder, t.name))
    name_width = max(len(t.name) for t in ordered)
    folder_width = max(len(t.folder) for t in ordered) + 1
    lines = []
    for target in ordered:
        needs = sorted(direct_needs(graph, target.name),
                       key=lambda n: (numbers[n], graph.targets[n].folder, n))
        arrow = "-> " + ", ".join(needs) if needs else ""
        line = f"{target.name:<{name_width}}  {target.folder + '/':<{folder_width}}  {arrow}"
        lines.append(line.rstrip())
    return "```\n" + "\n".join(lines) + "\n```\n"


def split_readme(text):
    """(before, picture, after) around the picture's block; None when the markers are missing."""
    start = text.find(BEGIN + "\n")
    end = text.find(END, start)
    if start < 0 or end < 0:
        return None
    start += len(BEGIN) + 1
    return text[:start], text[start:end], text[end:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", metavar="README")
    mode.add_argument("--update", metavar="README")
    arguments = parser.parse_args()

    drawn = picture(TargetGraph(arguments.manifest))
    readme_path = arguments.check or arguments.update
    if not readme_path:
        sys.stdout.write(drawn)
        return 0
    with open(readme_path, encoding="utf-8") as readme:
        parts = split_readme(readme.read())
    if parts is None:
        print(f"{readme_path}: no dependency picture between\n{BEGIN}\n{END}", file=sys.stderr)
        return 1
    before, shown, after = parts
    if arguments.update:
        with open(readme_path, "w", encoding="utf-8") as readme:
            readme.write(before + drawn + after)
        return 0
    if shown != drawn:
        print(f"{readme_path}: the dependency picture differs from the build's target graph; "
              f"update it with\n  python3 scripts/dependency-picture.py --manifest "
              f"BUILD/quarvex-targets.txt --update {readme_path}\n"
              f"README.md has:\n{shown}the build has:\n{drawn}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
