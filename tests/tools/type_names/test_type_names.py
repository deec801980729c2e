"""Checks of tools/type_names.py: which backticked names count as our types, and which are missing."""
import importlib.util
import pathlib
import sys
import tempfile
import unittest

_TOOL = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[3] / "tools" / "type_names.py")
_spec = importlib.util.spec_from_file_location("type_names", _TOOL)
type_names = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(type_names)


class TypeNamesTest(unittest.TestCase):
    def test_names_taken_from_backticks(self):
        cases = [
            ("`DashboardProvider` shows", {"DashboardProvider"}),
            ("`ShortcutWidget.customURLs` and `Router.shared`", {"ShortcutWidget", "Router"}),
            ("`ValueFormatter.init(_:)`", {"ValueFormatter"}),
            ("`CappedCollection<Reading>`", {"CappedCollection"}),
            ("`SubRoute.diskEntities(diskIdentifier:)`", {"SubRoute"}),
            ("`isExpanded`, `CPU`, `UInt128` and `x`", {"UInt128"}),
            ("plain DashboardProvider without ticks", set()),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(type_names.type_names(text), expected)

    def test_platform_types_are_left_out(self):
        cases = [
            ("NSCollectionView", True), ("CALayer", True), ("MTLDevice", True), ("SCNRenderer", True),
            ("View", True), ("String", True), ("AnyTransition", True),
            ("NSMouseTrackingView", True),  # spelt like a platform type on purpose
            ("NSlowercase", False), ("Cache", False), ("CPUUsageSettings", False), ("Ionic", False),
            ("SceneKitRenderer", False), ("WidgetEditor", False),
        ]
        for name, platform in cases:
            with self.subTest(name=name):
                self.assertEqual(type_names.is_platform(name), platform)

    def test_stand_ins_read_from_the_first_column_of_their_section_only(self):
        text = "\n".join([
            "## Tools",
            "| `NotAStandIn` | x |",
            "## Stand-ins for the types",
            "| The type | What |",
            "|---|---|",
            "| `MetalView`, `MetalPipeline` | `GLVisualView` |",
            "| `Defaults` | `AppSettings` |",
            "## Threads",
            "| `AlsoNot` | y |",
        ])
        self.assertEqual(type_names.stand_in_names(text), {"MetalView", "MetalPipeline", "Defaults"})

    def test_missing_names_are_whole_words_absent_from_the_sources(self):
        with tempfile.TemporaryDirectory() as src:
            root = pathlib.Path(src)
            (root / "a").mkdir()
            (root / "a" / "Views.h").write_text("class WidgetEditor : public QWidget {};\nclass TrimViewControllerOld;\n")
            (root / "a" / "CMakeLists.txt").write_text("add_library(TolvaneFoundation)\n")
            (root / "a" / "notes.txt").write_text("DashboardProvider\n")
            words = type_names.source_words(root)
        names = {"WidgetEditor", "TrimViewController", "TolvaneFoundation", "DashboardProvider", "MetalView", "NSView"}
        self.assertEqual(type_names.missing(names, words), ["DashboardProvider", "MetalView", "TrimViewController"])
        self.assertEqual(type_names.missing(names, words, {"MetalView"}), ["DashboardProvider", "TrimViewController"])


if __name__ == "__main__":
    unittest.main()
