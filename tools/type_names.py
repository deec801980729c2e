#!/usr/bin/env python3
"""List type names written in backticks in the given Markdown files that occur
nowhere in the source tree as a whole word.

    tools/type_names.py [--src DIR] [--stand-ins FILE] FILE.md...

Platform and language types (AppKit, SwiftUI, Core Animation, Foundation, ...)
are left out. With --stand-ins, names found in that file's
"Stand-ins" table count as accounted for. Exit status 1 when a name is missing.
"""
import argparse
import pathlib
import re
import sys

NAME = re.compile(r"`([A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*)(?:<[^`]*>)?(?:\.[A-Za-z0-9_.]+)?(?:\([^`]*\))?`")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")

# Types of the host platform and its language, not ours.
PLATFORM_PREFIXES = ("NS", "CA", "CG", "CI", "CF", "SC", "IO", "MTL", "MTK", "SCN", "UI", "CW", "DA", "QL",
                     "AV", "SK", "DM", "WK", "LS", "UT", "OS", "SF", "XPC", "SM", "CT", "CL")
PLATFORM_NAMES = {
    # Swift and Foundation
    "Any", "AnyObject", "AnyHashable", "AnyView", "Array", "Bool", "Character", "Codable", "CodingKey",
    "Comparable", "Data", "Date", "Decodable", "Decoder", "Dictionary", "Double", "Encodable", "Encoder",
    "Equatable", "Error", "Float", "Hashable", "Identifiable", "Int", "Int8", "Int16", "Int32", "Int64",
    "JSONDecoder", "JSONEncoder", "Never", "Notification", "NotificationCenter", "Optional", "Range",
    "Result", "Self", "Sequence", "Set", "String", "Substring", "Task", "Timer", "TimeInterval", "UInt",
    "UInt8", "UInt16", "UInt32", "UInt64", "URL", "URLSession", "UUID", "Void", "Bundle", "Measurement",
    "DispatchQueue", "DispatchWorkItem", "DispatchTime", "OperationQueue", "Operation", "FileManager",
    "UserDefaults", "ProcessInfo", "Locale", "Calendar", "DateFormatter", "NumberFormatter", "IndexPath",
    "IndexSet", "Decimal", "MainActor", "Sendable", "CustomStringConvertible", "RawRepresentable",
    "CaseIterable", "Hasher", "KeyPath", "Mirror", "Unit", "Published", "Cancellable", "AnyCancellable",
    "AnyPublisher", "PassthroughSubject", "CurrentValueSubject", "Just", "Publisher", "Subscriber",
    "ObservableObject", "ObservedObject", "StateObject", "EnvironmentObject", "Combine", "Foundation",
    "AppKit", "SwiftUI", "CoreGraphics", "QuartzCore", "SceneKit", "Metal", "MetalKit", "Lottie",
    "LottieAnimationView", "Charts",
    # SwiftUI
    "View", "Text", "Image", "Color", "Font", "Button", "Toggle", "Picker", "Binding", "State",
    "Environment", "EnvironmentValues", "Shape", "Path", "HStack", "VStack", "ZStack", "LazyVGrid",
    "LazyHGrid", "LazyVStack", "LazyHStack", "GeometryReader", "GeometryProxy", "ForEach", "Group",
    "Spacer", "Divider", "ScrollView", "List", "Section", "Form", "Menu", "Label", "Slider", "Stepper",
    "TextField", "Gradient", "LinearGradient", "RadialGradient", "AngularGradient", "Capsule", "Circle",
    "Rectangle", "RoundedRectangle", "Ellipse", "ViewModifier", "PreferenceKey", "ViewBuilder", "Animation",
    "Transaction", "Canvas", "GraphicsContext", "TimelineView", "Angle", "Edge", "EdgeInsets", "Alignment",
    "UnitPoint", "ColorScheme", "ContentShape", "Namespace", "FocusState", "AppStorage", "Scene",
    "WindowGroup", "App", "NSViewRepresentable", "ObservableObjectPublisher", "GridItem", "Grid", "GridRow",
    "ProgressView", "DisclosureGroup", "Link", "ContentView", "Layout", "AnyLayout", "ViewThatFits",
    "TupleView", "EmptyView", "Material", "Window", "AnimatableModifier", "AnyTransition", "HierarchicalShapeStyle",
    "InsettableShape", "UnitCurve", "UnitTemperature", "FixedWidthInteger", "CodingKeys",
}


def type_names(text):
    return {m.group(1) for m in NAME.finditer(text)}


def is_platform(name):
    if name in PLATFORM_NAMES:
        return True
    for prefix in PLATFORM_PREFIXES:
        if name.startswith(prefix) and len(name) > len(prefix) and name[len(prefix)].isupper():
            return True
    return False


def source_words(src):
    words = set()
    for path in pathlib.Path(src).rglob("*"):
        if (path.suffix in {".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".cmake"} or path.name == "CMakeLists.txt") \
                and path.is_file():
            words.update(WORD.findall(path.read_text(errors="replace")))
    return words


def stand_in_names(text):
    """Names in the first column of the table under a heading that begins with 'Stand-ins'."""
    names, inside = set(), False
    for line in text.splitlines():
        if line.startswith("#"):
            inside = line.lstrip("#").strip().startswith("Stand-ins")
        elif inside and line.startswith("|"):
            first = line.strip("|").split("|")[0]
            names.update(re.findall(r"`([A-Za-z0-9_]+)`", first))
    return names


def missing(names, words, stand_ins=frozenset()):
    return sorted(n for n in names if not is_platform(n) and n not in words and n not in stand_ins)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=str(pathlib.Path(__file__).resolve().parent.parent / "src"))
    parser.add_argument("--stand-ins", help="Markdown file with a 'Stand-ins' table")
    parser.add_argument("--counts", action="store_true", help="print only the counts")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args(argv)

    names = set()
    for f in args.files:
        names |= type_names(pathlib.Path(f).read_text())
    own = {n for n in names if not is_platform(n)}
    stand_ins = stand_in_names(pathlib.Path(args.stand_ins).read_text()) if args.stand_ins else set()
    absent = missing(own, source_words(args.src), stand_ins)
    if not args.counts:
        for n in absent:
            print(n)
    print(f"{len(absent)} of {len(own)} names missing", file=sys.stderr)
    return 1 if absent else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
