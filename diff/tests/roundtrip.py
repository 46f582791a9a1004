#!/usr/bin/env python3
"""Runs diff on generated file pairs and checks each output against the two inputs.

Usage: roundtrip.py WORKDIR DIFF-COMMAND...

Each pair comes from a fixed seed: a base of lines drawn from a small vocabulary (so lines
repeat), then insertions, deletions, moved blocks and replacements, and sometimes a missing final
newline. Normal, unified, context, ed and rcs outputs are applied by the checkers below to the
first file and must give the second; context lines must match the first file, and the -U0 hunks
must describe exactly the changes of the normal output.
"""
import os
import random
import re
import subprocess
import sys

NO_NEWLINE = b"\\ No newline at end of file"


class Bad(Exception):
    pass


def lines_of(data):
    """Lines with their newlines; the last may lack one."""
    return data.splitlines(keepends=True)


def generate(rng):
    vocabulary = [b"", b"{", b"}", b"x = 1;", b"return;"] + [b"line %d" % i for i in range(12)]
    base = [rng.choice(vocabulary) + b"\n" for _ in range(rng.randint(0, 40))]
    new = list(base)
    for _ in range(rng.randint(0, 6)):
        kind = rng.choice(["insert", "delete", "move", "replace", "repeat"])
        at = rng.randint(0, len(new))
        if kind == "insert":
            new[at:at] = [rng.choice(vocabulary) + b" new\n" for _ in range(rng.randint(1, 4))]
        elif kind == "delete":
            del new[at:at + rng.randint(1, 4)]
        elif kind == "move" and new:
            size = rng.randint(1, 5)
            block = new[at:at + size]
            del new[at:at + size]
            to = rng.randint(0, len(new))
            new[to:to] = block
        elif kind == "replace":
            for i in range(at, min(len(new), at + rng.randint(1, 3))):
                new[i] = rng.choice(vocabulary) + b"\n"
        elif kind == "repeat":
            new[at:at] = [b"\n"] * rng.randint(1, 8)
    old = b"".join(base)
    new = b"".join(new)
    if old and rng.random() < 0.15:
        old = old[:-1]
    if new and rng.random() < 0.15:
        new = new[:-1]
    return old, new


def text_lines(out):
    """Output lines without newlines, with the marker lines joined to the line before."""
    result = []
    if not out:
        return result
    for line in out.split(b"\n")[:-1] if out.endswith(b"\n") else out.split(b"\n"):
        if line == NO_NEWLINE:
            if not result or result[-1][1] is False:
                raise Bad("stray marker")
            result[-1] = (result[-1][0], False)
        else:
            result.append((line, True))
    return result


def with_newline(body, has_newline):
    return body + (b"\n" if has_newline else b"")


def parse_range(text):
    first, _, last = text.partition(b",")
    return int(first), int(last) if last else int(first)


def apply_normal(old, out):
    """Applies normal output; returns the new text and the list of changes (a, b, c, d)."""
    old_lines = lines_of(old)
    rows = text_lines(out)
    result, changes, done, i = [], [], 0, 0
    while i < len(rows):
        m = re.fullmatch(rb"(\d+(?:,\d+)?)([acd])(\d+(?:,\d+)?)", rows[i][0])
        if not m:
            raise Bad("bad command %r" % rows[i][0])
        a, b = parse_range(m.group(1))
        c, d = parse_range(m.group(3))
        letter = m.group(2)
        if letter == b"a":
            a, b = a + 1, a
        if letter == b"d":
            c, d = c + 1, c
        i += 1
        if a <= b:
            for k in range(a, b + 1):
                line, nl = rows[i]
                if not line.startswith(b"< ") or with_newline(line[2:], nl) != old_lines[k - 1]:
                    raise Bad("old line %d does not match" % k)
                i += 1
        if a <= b and c <= d:
            if rows[i][0] != b"---":
                raise Bad("no separator")
            i += 1
        if a - 1 < done:
            raise Bad("changes out of order")
        if len(result) + (a - 1 - done) + 1 != c and c <= d:
            raise Bad("new range %d does not follow" % c)
        result += old_lines[done:a - 1]
        done = b if a <= b else a - 1
        for _ in range(c, d + 1):
            line, nl = rows[i]
            if not line.startswith(b"> "):
                raise Bad("bad new line")
            result.append(with_newline(line[2:], nl))
            i += 1
        changes.append((a, b, c, d))
    result += old_lines[done:]
    return b"".join(result), changes


def apply_unified(old, out, context):
    old_lines = lines_of(old)
    rows = text_lines(out)
    if not rows:
        return old, []
    if not rows[0][0].startswith(b"--- ") or not rows[1][0].startswith(b"+++ "):
        raise Bad("bad header")
    result, changes, done, i = [], [], 0, 2
    while i < len(rows):
        m = re.fullmatch(rb"@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@", rows[i][0])
        if not m:
            raise Bad("bad hunk header %r" % rows[i][0])
        start_old = int(m.group(1))
        count_old = int(m.group(2)) if m.group(2) is not None else 1
        start_new = int(m.group(3))
        count_new = int(m.group(4)) if m.group(4) is not None else 1
        first_old = start_old if count_old else start_old + 1
        if first_old - 1 < done:
            raise Bad("hunks overlap")
        result += old_lines[done:first_old - 1]
        first_new = start_new if count_new else start_new + 1
        if len(result) + 1 != first_new:
            raise Bad("new start %d does not follow" % start_new)
        position = first_old
        seen_old = seen_new = 0
        i += 1
        old_at = first_old
        new_at = first_new
        pending = None
        while i < len(rows) and not rows[i][0].startswith(b"@@"):
            line, nl = rows[i]
            mark, body = line[:1], with_newline(line[1:], nl)
            if mark in (b" ", b"-"):
                if old_lines[position - 1] != body:
                    raise Bad("old line %d does not match" % position)
                position += 1
                seen_old += 1
            if mark in (b" ", b"+"):
                result.append(body)
                seen_new += 1
            if mark not in (b" ", b"-", b"+"):
                raise Bad("bad mark")
            # Collect the -U0 change ranges as the normal format would give them.
            if mark == b" ":
                if pending:
                    changes.append(pending)
                    pending = None
            else:
                if pending is None:
                    pending = [old_at, old_at - 1, new_at, new_at - 1]
                if mark == b"-":
                    pending[1] += 1
                else:
                    pending[3] += 1
            if mark in (b" ", b"-"):
                old_at += 1
            if mark in (b" ", b"+"):
                new_at += 1
            i += 1
        if pending:
            changes.append(pending)
        if seen_old != count_old or seen_new != count_new:
            raise Bad("hunk counts do not match")
        done = position - 1
    result += old_lines[done:]
    return b"".join(result), [tuple(c) for c in changes]


def apply_context(old, out):
    old_lines = lines_of(old)
    rows = text_lines(out)
    if not rows:
        return old
    if not rows[0][0].startswith(b"*** ") or not rows[1][0].startswith(b"--- "):
        raise Bad("bad header")
    result, done, i = [], 0, 2
    while i < len(rows):
        if rows[i][0] != b"***************":
            raise Bad("no hunk start")
        m = re.fullmatch(rb"\*\*\* (\d+(?:,\d+)?) \*\*\*\*", rows[i + 1][0])
        if not m:
            raise Bad("bad old range")
        low_a, up_b = parse_range(m.group(1))
        i += 2
        old_part = []
        while not rows[i][0].startswith(b"--- "):
            old_part.append(rows[i])
            i += 1
        m = re.fullmatch(rb"--- (\d+(?:,\d+)?) ----", rows[i][0])
        if not m:
            raise Bad("bad new range")
        low_c, up_d = parse_range(m.group(1))
        i += 1
        new_part = []
        while i < len(rows) and rows[i][0] != b"***************":
            new_part.append(rows[i])
            i += 1
        first_old = low_a if low_a <= up_b else up_b + 1
        result += old_lines[done:first_old - 1]
        count_old = up_b - low_a + 1 if low_a <= up_b else 0
        for k, (line, nl) in enumerate(old_part):
            if old_lines[first_old - 1 + k] != with_newline(line[2:], nl):
                raise Bad("old line does not match")
        if old_part and len(old_part) != count_old:
            raise Bad("old count")
        if new_part:
            for line, nl in new_part:
                if line[1:2] != b" " or line[:1] not in (b" ", b"!", b"+"):
                    raise Bad("bad new line")
                result.append(with_newline(line[2:], nl))
        else:
            # Only deletions: the new text is the old part without its "-" lines.
            for line, nl in old_part:
                if line[:1] == b" ":
                    result.append(with_newline(line[2:], nl))
                elif line[:1] != b"-":
                    raise Bad("bad old mark")
        count_new = up_d - low_c + 1 if low_c <= up_d else 0
        if new_part and len(new_part) != count_new:
            raise Bad("new count")
        done = first_old - 1 + count_old
    result += old_lines[done:]
    return b"".join(result)


def apply_ed(old, out):
    buffer = lines_of(old)
    rows = out.split(b"\n")
    if rows and rows[-1] == b"":
        rows.pop()
    i = 0
    while i < len(rows):
        m = re.fullmatch(rb"(\d+)(?:,(\d+))?([acd])|(\d+)s/\.//", rows[i])
        if not m:
            raise Bad("bad ed command %r" % rows[i])
        i += 1
        if m.group(4):
            n = int(m.group(4))
            if buffer[n - 1] != b"..\n":
                raise Bad("s/.// on a line that is not ..")
            buffer[n - 1] = b".\n"
            continue
        a = int(m.group(1))
        b = int(m.group(2)) if m.group(2) else a
        text = []
        if m.group(3) in (b"a", b"c"):
            while rows[i] != b".":
                text.append(rows[i] + b"\n")
                i += 1
            i += 1
        if m.group(3) == b"a":
            buffer[a:a] = text
        else:
            buffer[a - 1:b] = text
    return b"".join(buffer)


def apply_rcs(old, out):
    old_lines = lines_of(old)
    rows = out.split(b"\n")
    if rows and rows[-1] == b"":
        rows.pop()
    deleted, added, i = set(), {}, 0
    while i < len(rows):
        m = re.fullmatch(rb"([ad])(\d+) (\d+)", rows[i])
        if not m:
            raise Bad("bad rcs command")
        at, count = int(m.group(2)), int(m.group(3))
        i += 1
        if m.group(1) == b"d":
            deleted.update(range(at, at + count))
        else:
            added[at] = [r + b"\n" for r in rows[i:i + count]]
            i += count
    result = list(added.get(0, []))
    for n, line in enumerate(old_lines, 1):
        if n not in deleted:
            result.append(line)
        result += added.get(n, [])
    return b"".join(result)


def strip_newline_difference(data):
    return data if data.endswith(b"\n") or not data else data + b"\n"


def run(command, args):
    done = subprocess.run(command + args, capture_output=True)
    return done.returncode, done.stdout, done.stderr


def main():
    workdir, command = sys.argv[1], sys.argv[2:]
    rng = random.Random(20261221)
    failures = 0
    file1, file2 = os.path.join(workdir, "old"), os.path.join(workdir, "new")
    for case in range(int(os.environ.get("ROUNDTRIP_CASES", "250"))):
        old, new = generate(rng)
        with open(file1, "wb") as f:
            f.write(old)
        with open(file2, "wb") as f:
            f.write(new)
        try:
            status, out, _ = run(command, [file1, file2])
            if status != (0 if old == new else 1):
                raise Bad("status %d" % status)
            got, changes = apply_normal(old, out)
            if got != new:
                raise Bad("normal output does not rebuild the new file")
            for context in (0, 1, 3):
                status, out, _ = run(command, ["-U%d" % context, file1, file2])
                got, hunks = apply_unified(old, out, context)
                if got != new:
                    raise Bad("-U%d output does not rebuild the new file" % context)
                if context == 0 and hunks != changes:
                    raise Bad("-U0 hunks %r differ from the normal changes %r" % (hunks, changes))
            status, out, _ = run(command, ["-C2", file1, file2])
            if apply_context(old, out) != new:
                raise Bad("-C2 output does not rebuild the new file")
            # ed and rcs text always ends its lines; compare with that in mind.
            status, out, _ = run(command, ["-e", file1, file2])
            if strip_newline_difference(apply_ed(old, out)) != strip_newline_difference(new):
                raise Bad("ed script does not rebuild the new file")
            status, out, _ = run(command, ["-n", file1, file2])
            if strip_newline_difference(apply_rcs(old, out)) != strip_newline_difference(new):
                raise Bad("rcs script does not rebuild the new file")
        except (Bad, IndexError, ValueError) as fault:
            failures += 1
            print("case %d: %s" % (case, fault))
            print("old: %r\nnew: %r" % (old, new))
            if failures > 5:
                break
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
