"""The include-layer check on small trees of its own: what it lets through and what it refuses."""

import importlib.util
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-includes.py"
spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)

LAYERS = [["lib"], ["json", "net"], ["game/install"], ["app"], [""]]

# A tree that keeps to LAYERS: {path under src/: the files it includes}.
CLEAN = {
    "lib/error.hpp": [],
    "json/reader.hpp": ["lib/error.hpp"],
    "json/reader.cpp": ["json/reader.hpp", "lib/error.hpp"],
    "net/http.hpp": ["lib/error.hpp"],
    "game/install/rules.hpp": ["json/reader.hpp", "net/http.hpp"],
    "app/app.hpp": ["game/install/rules.hpp"],
    "main.cpp": ["app/app.hpp", "game/install/rules.hpp"],
}


def faults_of(changes, exceptions=None):
    """The check's faults over CLEAN with `changes` applied."""
    files = dict(CLEAN, **changes)
    with tempfile.TemporaryDirectory() as top:
        src = Path(top)
        for name, included in files.items():
            path = src / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("#include <vector>\n" +
                            "".join(f'#include "{i}"\n' for i in included))
        return check_includes.check(src, LAYERS, exceptions or {})


class CheckIncludes(unittest.TestCase):
    def test_a_tree_that_keeps_to_its_layers_has_no_fault(self):
        self.assertEqual(faults_of({}), [])

    def test_each_fault_is_named(self):
        cases = [
            ({"lib/error.hpp": ["json/reader.hpp"]},
             "lib/error.hpp: includes json/reader.hpp: json is in a higher layer than lib"),
            ({"json/reader.hpp": ["net/http.hpp"]},
             "json/reader.hpp: includes net/http.hpp: net is in the same layer as json"),
            ({"app/app.hpp": ["main.cpp"]},
             "app/app.hpp: includes main.cpp: src is in a higher layer than app"),
            ({"lib/error.hpp": ["lib/more.hpp"], "lib/more.hpp": ["lib/error.hpp"]},
             "an include circle of files: lib/error.hpp -> lib/more.hpp -> lib/error.hpp"),
            ({"site/feed.hpp": []}, "site/: a component without a layer (add it to LAYERS)"),
            ({"net/http.hpp": ["gone/x.hpp"]},
             "net/http.hpp: includes gone/x.hpp of no known component"),
        ]
        for changes, fault in cases:
            with self.subTest(fault=fault):
                self.assertIn(fault, faults_of(changes))

    def test_a_known_exception_lets_its_include_through_until_it_is_gone(self):
        exception = {("net/http.hpp", "json/reader.hpp"): "to move"}
        self.assertEqual(faults_of({"net/http.hpp": ["json/reader.hpp"]}, exception), [])
        self.assertEqual(faults_of({}, exception),
                         ["net/http.hpp -> json/reader.hpp: no longer an exception (to move); "
                          "remove it from KNOWN_EXCEPTIONS"])


if __name__ == "__main__":
    unittest.main()
