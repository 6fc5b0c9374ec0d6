"""Processes seen from outside, for the batch command's tests: whether a process still
runs, and which processes a parent has started."""
from pathlib import Path


def alive(pid):
    """True while `pid` runs; a zombie (ended, not yet reaped) counts as gone."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return False
    return state != "Z"


def children_of(parent):
    """(pid, command name) of every process whose parent is `parent`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        if int(stat[stat.rindex(")") + 2:].split()[1]) == parent:
            found.append((int(entry.name), name))
    return found
