"""Lists the end-to-end cases, one line each: "<module>.<Class>.<test> alone"
for the cases marked with harness.runs_alone, "<module>.<Class>.<test> shared"
for the others. unittest's own loader finds them in the test_*.py files here,
so CTest registers exactly what `python3 -m unittest` would run. Run at
configure time; prints the reason and exits 1 when a file cannot be loaded.
"""

import os
import sys
import unittest


def cases(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases(item)
        else:
            yield item


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    loader = unittest.TestLoader()
    suite = loader.discover(here, pattern="test_*.py", top_level_dir=here)
    if loader.errors:
        for error in loader.errors:
            lines = error.strip().splitlines()
            module = lines[0].rsplit(":", 1)[-1].strip()  # "Failed to import test module: test_x"
            print(f"{module}.py: {lines[-1]}", file=sys.stderr)
        return 1
    found = sorted(cases(suite), key=lambda case: case.id())
    for case in found:
        alone = getattr(getattr(case, case._testMethodName), "runs_alone", False)
        print(case.id(), "alone" if alone else "shared")
    if not found:
        print(f"no test_*.py cases in {here}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
