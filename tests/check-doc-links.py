#!/usr/bin/env python3
"""Checks every link of the README and the handbook (docs/*.md): a link to a
file of the repository names one that exists, a link to a heading (#anchor)
names a heading of its page, and every page of the handbook can be reached
from its contents (docs/README.md). Links to other sites are not followed.

    tests/check-doc-links.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path

# [text](target) and ![alt](target); a target ends at white space or ")".
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def anchors(path):
    """The anchors GitHub gives the headings of a Markdown page."""
    seen = {}
    result = set()
    in_fence = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        match = None if in_fence else HEADING.match(line)
        if not match:
            continue
        text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", lambda m: m.group(1) or "", match.group(2))
        slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else f"{slug}-{count}")
    return result


def links(path):
    """(line number, target) of every link outside code."""
    in_fence = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        if in_fence or line.startswith("    "):
            continue
        # Inline code holds examples, not links.
        line = re.sub(r"`[^`]*`", "", line)
        for match in LINK.finditer(line):
            yield number, match.group(1)


def main():
    root = Path(sys.argv[1]).resolve()
    pages = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    failures = []
    reached = set()
    for page in pages:
        for number, target in links(page):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # another site, or mail
            file_part, _, anchor = target.partition("#")
            linked = (page.parent / file_part).resolve() if file_part else page
            where = f"{page.relative_to(root)}:{number}: {target}"
            if root not in linked.parents and linked != root:
                failures.append(f"{where}: leaves the repository")
                continue
            if not linked.exists():
                failures.append(f"{where}: no such file")
                continue
            if page == root / "docs" / "README.md":
                reached.add(linked)
            if anchor:
                if linked.suffix != ".md":
                    failures.append(f"{where}: an anchor into a file that is not a page")
                elif anchor not in anchors(linked):
                    failures.append(f"{where}: {linked.relative_to(root)} has no heading #{anchor}")
    for page in pages[1:]:
        if page.name != "README.md" and page not in reached:
            failures.append(f"docs/{page.name}: not linked from the contents, docs/README.md")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        return 1
    print(f"Every link of {len(pages)} pages leads somewhere.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
