#!/usr/bin/env python3
"""Checks the host wing's shape: every include runs down the rooms (README.md of host/), no two
files include each other round a circle, no file is longer than 400 lines, no function than 60.
   check_host.py [REPO]   (prints what is wrong; exit status 1 when anything is)"""
import os
import re
import sys

# Each room and the rooms it may include, besides itself and the PC (pc/).
ROOMS = {
    "host": [],  # the settings
    "host/text": [],
    "host/os": [],
    "host/lines": ["host/os"],
    "host/modem": ["host/lines", "host/os"],
    "host/view": ["host/os", "host/text"],
    "host/view/curses": ["host/view", "host/os", "host/text"],
    "host/web": ["host", "host/view", "host/os", "host/text"],
    "host/run": ["host", "host/text", "host/os", "host/lines", "host/modem", "host/view", "host/view/curses", "host/web"],
}
MAX_FILE_LINES = 400
MAX_FUNCTION_LINES = 60
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SCOPE = re.compile(r"\b(namespace|class|struct|enum|union)\b")


def sources(repo):
    for folder, _, files in os.walk(os.path.join(repo, "host")):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(folder, name), repo)


def room_of(path):
    return os.path.dirname(path)


def code_only(text):
    """The text with comments, strings and character literals blanked, line ends kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def long_functions(text):
    """(first line, lines) of every function body longer than the limit."""
    # Preprocessor lines end no statement: left out, their line ends kept.
    code = "\n".join("" if line.lstrip().startswith("#") else line for line in code_only(text).split("\n"))
    stack, statement, line, found = [], "", 1, []
    for c in code:
        if c == "\n":
            line += 1
        if c == "{":
            in_scope = all(kind == "scope" for kind, _ in stack)
            if SCOPE.search(statement) and "(" not in statement.split("=")[0]:
                kind = "scope"
            elif in_scope and ")" in statement:
                kind = "function"
            else:
                kind = "block"
            first = line - statement.count("\n")
            stack.append((kind, first))
            statement = ""
        elif c == "}":
            if stack:
                kind, first = stack.pop()
                if kind == "function" and line - first + 1 > MAX_FUNCTION_LINES:
                    found.append((first, line - first + 1))
            statement = ""
        elif c == ";":
            statement = ""
        else:
            statement += c
    return found


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems, graph = [], {}
    for path in sources(repo):
        with open(os.path.join(repo, path), encoding="utf-8") as f:
            text = f.read()
        room = room_of(path)
        if room not in ROOMS:
            problems.append(f"{path}: in no room of host/ (add it to the rooms here and in host/README.md)")
            continue
        lines = text.count("\n")
        if lines > MAX_FILE_LINES:
            problems.append(f"{path}: {lines} lines, more than {MAX_FILE_LINES}")
        for first, length in long_functions(text):
            problems.append(f"{path}:{first}: a function of {length} lines, more than {MAX_FUNCTION_LINES}")
        graph[path] = []
        for included in INCLUDE.findall(text):
            if included.startswith("pc/"):
                continue
            target_room = room_of(included)
            if not included.startswith("host/"):
                problems.append(f"{path}: includes {included}, outside host/ and pc/")
            elif target_room != room and target_room not in ROOMS[room]:
                problems.append(f"{path}: includes {included}, a room {room} may not reach")
            graph[path].append(included)
    # Circles among the files: a depth-first walk that meets a file still on its path.
    state = {}

    def walk(node, path):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                problems.append("a circle of includes: " + " -> ".join(path[path.index(nxt):] + [nxt]))
            elif nxt not in state:
                walk(nxt, path + [nxt])
        state[node] = "done"

    for node in graph:
        if node not in state:
            walk(node, [node])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
