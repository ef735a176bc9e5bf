"""The build's target graph as cmake/QuarvexLayers.cmake writes it (quarvex-targets.txt).

Read by the layer check (check-layers.py) and the dependency picture (dependency-picture.py),
so both see exactly the graph the build links.
"""

import os
from dataclasses import dataclass, field

LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}


@dataclass
class Target:
    name: str
    kind: str  # CMake's TYPE
    folder: str  # relative to the source root
    sources: list = field(default_factory=list)
    links: list = field(default_factory=list)  # our targets only, in the order given

    @property
    def is_library(self):
        return self.kind in LIBRARY_TYPES


class TargetGraph:
    def __init__(self, manifest_path):
        self.targets = {}
        self._read(manifest_path)
        self._closures = {}

    def _read(self, path):
        current = None
        links = {}
        with open(path, encoding="utf-8") as manifest:
            for line in manifest:
                word, _, rest = line.rstrip("\n").partition(" ")
                if word == "target":
                    name, kind, folder = rest.split(" ", 2)
                    current = self.targets[name] = Target(name, kind, folder)
                    links[name] = []
                elif word == "source":
                    current.sources.append(rest)
                elif word == "link":
                    links[current.name].append(rest)
        # Qt, GoogleTest, threads and system libraries are not layers of ours.
        for name, linked in links.items():
            self.targets[name].links = [n for n in linked if n in self.targets]

    def reachable(self, name):
        """The target and every target it links, directly or through others."""
        if name not in self._closures:
            seen = {name}
            pending = [name]
            while pending:
                for linked in self.targets[pending.pop()].links:
                    if linked not in seen:
                        seen.add(linked)
                        pending.append(linked)
            self._closures[name] = seen
        return self._closures[name]

    def libraries(self):
        return [t for t in self.targets.values() if t.is_library]


def header_owners(graph, source_root):
    """Maps each header of a library folder (path relative to the root) to its library, or to
    None when the folder holds several libraries and none names the header."""
    owners = {}
    folder_libraries = {}
    for library in graph.libraries():
        for source in library.sources:
            folder = os.path.dirname(source)
            folder_libraries.setdefault(folder, set()).add(library.name)
            stem, extension = os.path.splitext(source)
            if extension == ".h":
                owners[source] = library.name
            elif extension == ".cpp" and os.path.exists(os.path.join(source_root, stem + ".h")):
                owners.setdefault(stem + ".h", library.name)
    for folder, names in folder_libraries.items():
        full_folder = os.path.join(source_root, folder)
        for entry in sorted(os.listdir(full_folder)):
            header = os.path.join(folder, entry)
            if entry.endswith(".h") and header not in owners:
                owners[header] = next(iter(names)) if len(names) == 1 else None
    return owners
