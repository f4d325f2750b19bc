#!/usr/bin/env python3
"""Fails unless the functions a start runs lie together in the program's code.

    start_code_together.py NM PROGRAM ORDER_FILE

ORDER_FILE lists the functions a recorded start ran (one mangled name a line). The check reads
where the program's symbol table puts each of them: laid out together, the stretch of code
from the first to the end of the last is little more than their own sizes; spread among the
rest of the code it is several times that. It also fails when the program holds too few of the
listed names for the list to say much: the list is then too far behind the code.
"""
import subprocess
import sys

# How much longer than the functions themselves their stretch may be: their alignment's padding,
# and the few the link cannot move (the start files' own code).
SLACK = 1.3
FIXED = 256 * 1024
# Below this share of the list in the program, the list no longer describes its start.
LEAST_FOUND = 0.75


def main():
    nm, program, order_file = sys.argv[1:4]
    with open(order_file) as f:
        listed = {line.strip() for line in f if line.strip()}
    out = subprocess.check_output([nm, "--defined-only", "--print-size", program], text=True)
    where = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "tTwW" and parts[3] in listed:
            where.setdefault(parts[3], (int(parts[0], 16), int(parts[1], 16)))
    found = len(where)
    print(f"{found} of the {len(listed)} listed functions are in {program}")
    if found < LEAST_FOUND * len(listed):
        print(f"the start's list is behind the code: run scripts/update-start-order.py and commit {order_file}")
        return 1
    size = sum(s for _, s in where.values())
    first = min(a for a, _ in where.values())
    end = max(a + s for a, s in where.values())
    span = end - first
    print(f"their code: {size / 1024:.0f} KiB, over a stretch of {span / 1024:.0f} KiB")
    if span > SLACK * size + FIXED:
        print("the start's functions are spread over the program's code")
        return 1
    print("the start's functions lie together")
    return 0


if __name__ == "__main__":
    sys.exit(main())
