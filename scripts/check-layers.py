#!/usr/bin/env python3
"""Fails when an #include does not follow the build's target graph.

Every source of every target, and every header of a library, is read; an #include that names a
header of one of our libraries ("folder/file.h", or a name beside the including file) is allowed
only when the including target is that library or links it, directly or through others. So a lower layer cannot include a higher one
(device/ including app/), and no target uses a library it does not link. The graph is the
build's own (quarvex-targets.txt, cmake/QuarvexLayers.cmake). Run by every build; exit status 1
and one line per wrong include on standard error.

usage: check-layers.py --manifest FILE --source ROOT [--stamp FILE --depfile FILE]
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from target_graph import TargetGraph, header_owners  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CHECKED_EXTENSIONS = (".cpp", ".h")


def includes_of(path):
    """(line number, included name) of each quoted #include of the file."""
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def resolve(written, includer, owners):
    """The library header an include names, relative to the root as the include folders find
    it, or beside the including file as the compiler also looks; None for any other file."""
    if written in owners:
        return written
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), written))
    return beside if beside in owners else None


def layer(graph, name):
    return f"{name} ({graph.targets[name].folder}/)"


def problem(graph, includer, included, owner):
    """Why the target includer may not include the header included, or None when it may."""
    if owner in graph.reachable(includer):
        return None
    what = f'includes "{included}" of {layer(graph, owner)}'
    if includer in graph.reachable(owner):
        return (f"{layer(graph, includer)} {what}, a layer above it ({owner} links {includer}): "
                f"includes must point down the target graph")
    linked = ", ".join(graph.targets[includer].links) or "nothing of ours"
    return (f"{layer(graph, includer)} {what}, which it does not link (it links {linked}): "
            f"link {owner} or drop the include")


def files_to_check(graph, owners):
    """(file, target) pairs: each target's sources, each library header with its library."""
    pairs = set()
    for target in graph.targets.values():
        for source in target.sources:
            if source.endswith(CHECKED_EXTENSIONS):
                pairs.add((source, target.name))
    for header, owner in owners.items():
        if owner is not None:
            pairs.add((header, owner))
    return sorted(pairs)


def check(graph, source_root):
    """Returns the messages of every wrong include and the files read."""
    owners = header_owners(graph, source_root)
    messages = []
    undeclared = {}  # header: where it is first included
    read = set()
    for path, target in files_to_check(graph, owners):
        full_path = os.path.join(source_root, path)
        read.add(full_path)
        for number, written in includes_of(full_path):
            included = resolve(written, path, owners)
            if included is None:
                continue  # not a library's header: the test helpers, generated files
            if owners[included] is None:
                undeclared.setdefault(included, f"{path}:{number}")
                continue
            why = problem(graph, target, included, owners[included])
            if why:
                messages.append(f"{path}:{number}: {why}")
    for header, where in undeclared.items():
        messages.append(f"{where}: includes \"{header}\", which no library declares: its folder "
                        f"holds several libraries, so list the header in the SOURCES of its own")
    return messages, read


def write_depfile(path, output, inputs):
    def escaped(name):
        return name.replace(" ", "\\ ")

    with open(path, "w", encoding="utf-8") as depfile:
        depfile.write(escaped(output) + ":")
        for name in sorted(inputs):
            depfile.write(" \\\n  " + escaped(name))
        depfile.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--stamp")
    parser.add_argument("--depfile")
    arguments = parser.parse_args()

    graph = TargetGraph(arguments.manifest)
    messages, read = check(graph, arguments.source)
    if arguments.depfile and arguments.stamp:
        write_depfile(arguments.depfile, arguments.stamp, read)
    if messages:
        if arguments.stamp and os.path.exists(arguments.stamp):
            os.remove(arguments.stamp)
        for message in sorted(set(messages)):
            print(message, file=sys.stderr)
        print(f"{len(set(messages))} include(s) against the target graph", file=sys.stderr)
        return 1
    if arguments.stamp:
        with open(arguments.stamp, "w", encoding="utf-8"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
