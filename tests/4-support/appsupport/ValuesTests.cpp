/*
 * Checks the small value types and helpers of the support library by comparing exact results:
 * temperature text, geometry, path elements, excluded paths, change announcements, child processes
 * and file kinds. The tests share no state, so they can run in any order. Table-driven tests loop
 * over cases with SCOPED_TRACE, so a failure names its row. The process tests go through one
 * helper, which turns the callback of runTask into a returned result. Tests that need files or
 * changed signal handling build them locally, in a temporary folder or by restoring the earlier
 * setting.
 */
#include "mavrel/support/BezierPath.h"
#include "mavrel/support/FileUrl.h"
#include "mavrel/support/Geometry.h"
#include "mavrel/support/Process.h"
#include "mavrel/support/Statics.h"
#include "mavrel/support/Temperature.h"

#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <condition_variable>
#include <mutex>

using namespace mavrel;

// The order of the two steps shows in the result: 36.6°C becomes 37 and then 98.6°F, shown as 99,
// while converting first would give 97.88 and show 98.
TEST(TemperatureFormatter, RoundsInCelsiusThenConverts)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    struct Case {
        double value;
        TemperatureUnitFormat format;
        QLocale locale;
        const char* text;
    };
    // Halves round away from zero, so 0.5 gives 1 and -0.5 gives -1. The system format takes its
    // unit from the locale: Fahrenheit for the United States, Celsius for the United Kingdom.
    const Case cases[] = {
        {36.6, TemperatureUnitFormat::celsius, uk, "37°C"},
        {36.6, TemperatureUnitFormat::fahrenheit, uk, "99°F"},
        {36.6, TemperatureUnitFormat::kelvin, uk, "310 K"},
        {0.5, TemperatureUnitFormat::celsius, uk, "1°C"},
        {-0.5, TemperatureUnitFormat::celsius, uk, "-1°C"},
        {0.4, TemperatureUnitFormat::celsius, uk, "0°C"},
        {37, TemperatureUnitFormat::system, us, "99°F"},
        {37, TemperatureUnitFormat::system, uk, "37°C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TemperatureFormatter::string(c.value, TemperatureUnit::celsius, 0, c.format, c.locale), QString::fromUtf8(c.text));
    }
    // convert returns the same rounded number that string displays, not the exact conversion.
    EXPECT_EQ(TemperatureFormatter::convert(36.6, TemperatureUnit::celsius, TemperatureUnitFormat::celsius, uk), 37);
    EXPECT_EQ(TemperatureFormatter::convert(36.6, TemperatureUnit::celsius, TemperatureUnitFormat::fahrenheit, uk), 99);
    EXPECT_EQ(TemperatureFormatter::convert(36.6, TemperatureUnit::celsius, TemperatureUnitFormat::kelvin, uk), 310);
    EXPECT_FALSE(TemperatureFormatter::unitSign(TemperatureUnitFormat::fahrenheit).contains(QRegularExpression("[0-9]")));
}

TEST(TemperatureFormatter, LocaleFormsAndTheirNumbersReadBack)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale sv(QLocale::Swedish, QLocale::Sweden);
    const QLocale ar(QLocale::Arabic, QLocale::Egypt);
    // German puts a no-break space between number and unit. It looks like a plain space in a
    // failure message but does not compare equal to one.
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(TemperatureFormatter::string(36.6, TemperatureUnit::celsius, 0, TemperatureUnitFormat::celsius, de), "37" + nbsp + "°C");
    EXPECT_EQ(TemperatureFormatter::string(36.6, TemperatureUnit::celsius, 0, TemperatureUnitFormat::system, de), "37" + nbsp + "°C");
    // Whatever digits, minus sign and spacing the locale writes, the leading number is read back.
    struct Case {
        QLocale locale;
        double value;
        TemperatureUnitFormat format;
        double expected;
    };
    // Each row has its own trap. -40 is the same in both scales, so a lost minus sign would show
    // at once, and 1500 may carry the German grouping dot, which read as a decimal point would
    // give 1.5.
    const Case cases[] = {
        {de, 36.6, TemperatureUnitFormat::kelvin, 310},     {sv, -12.6, TemperatureUnitFormat::celsius, -13},
        {sv, -40, TemperatureUnitFormat::fahrenheit, -40},  {ar, 36.6, TemperatureUnitFormat::fahrenheit, 99},
        {ar, -5, TemperatureUnitFormat::celsius, -5},       {de, 1500, TemperatureUnitFormat::celsius, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TemperatureFormatter::string(c.value, TemperatureUnit::celsius, 0, c.format, c.locale).toStdString());
        EXPECT_EQ(TemperatureFormatter::convert(c.value, TemperatureUnit::celsius, c.format, c.locale), c.expected);
    }
    // A reading that is not a number shows as zero rather than "nan".
    EXPECT_EQ(TemperatureFormatter::string(std::nan(""), TemperatureUnit::celsius, 0, TemperatureUnitFormat::celsius, de), "0" + nbsp + "°C");
}

// Decoding matches case exactly, and an unknown text throws instead of falling back to a default
// format.
TEST(TemperatureUnitFormat, CodesAsItsExactRawText)
{
    EXPECT_EQ(tolvane::Json("kelvin").get<TemperatureUnitFormat>(), TemperatureUnitFormat::kelvin);
    EXPECT_THROW(tolvane::Json("Kelvin").get<TemperatureUnitFormat>(), tolvane::CodingError);
    EXPECT_EQ(tolvane::Json(TemperatureUnitFormat::system), tolvane::Json("system"));
}

TEST(UniquePublished, AnnouncesOnlyRealChangesBeforeStoring)
{
    ObservableObject owner;
    UniquePublished<int> value(1);
    std::vector<int> seenAtAnnounce;
    // The subscriber reads the value during the announcement, which is how the test learns whether
    // the new value was already stored at that moment.
    auto c = owner.objectWillChange().sink([&](const auto&) { seenAtAnnounce.push_back(value.get()); });
    EXPECT_FALSE(value.set(owner, 1));
    EXPECT_TRUE(value.set(owner, 2));
    // One entry proves two things: setting 1 over 1 announced nothing, and when 2 was set the
    // subscriber still saw the old 1.
    EXPECT_EQ(seenAtAnnounce, std::vector<int>{1});
    EXPECT_EQ(value.get(), 2);
    EXPECT_EQ(localizedName(7), "7");
}

// Matching compares characters, not whole folder names, so the Dropbox entry also covers
// DropboxOld. Case counts, so a folder named dropbox is not excluded.
TEST(Statics, ExcludedPathsArePlainPrefixes)
{
    const auto excluded = statics::excludedPaths("/home/u");
    EXPECT_TRUE(statics::isExcludedPath("/home/u/Dropbox/a.txt", excluded));
    EXPECT_TRUE(statics::isExcludedPath("/home/u/DropboxOld/a.txt", excluded));
    EXPECT_TRUE(statics::isExcludedPath("/home/u/Documents/OneDrive/x", excluded));
    EXPECT_FALSE(statics::isExcludedPath("/home/u/Documents/x", excluded));
    EXPECT_FALSE(statics::isExcludedPath("/home/u/dropbox/x", excluded));
}

TEST(Geometry, ThirdsAndDistance)
{
    using namespace geometry;
    const QRectF r(0, 0, 100, 100);
    EXPECT_TRUE(positions(r, {50, 50}).empty());
    // The vertical axis points up here: a larger y means top, the reverse of Qt's usual screen
    // coordinates.
    EXPECT_EQ(positions(r, {50, 80}), std::vector<PointPosition>{PointPosition::top});
    // 70 lies past two thirds of the width, about 66.7, and still counts as no side, so the
    // right-hand zone does not begin exactly at two thirds.
    EXPECT_TRUE(positions(r, {70, 50}).empty()); // strict comparison
    // A point outside the rectangle still gets positions, and the horizontal one is listed before
    // the vertical one.
    EXPECT_EQ(positions(r, {150, 150}), (std::vector<PointPosition>{PointPosition::right, PointPosition::top}));
    EXPECT_EQ(distance(r, {50, 50}), 0);
    EXPECT_EQ(distance(r, {100, 100}), 0);
    // Distance runs to the nearest point of the rectangle and is zero inside it or on its edge.
    // Here that point is the corner (100, 100), so the offsets 3 and 4 give 5.
    EXPECT_DOUBLE_EQ(distance(r, {103, 104}), 5);
    EXPECT_DOUBLE_EQ(distance(r, {-3, 50}), 3);
    EXPECT_FALSE(pointPositionFromRawValue("Top"));
    // A negative width of -20 from x = 10 covers -10 to 10. Centring on zero must leave x at the
    // left edge, -10; using the signed width would give 0 + 10 = 10.
    QRectF neg(10, 10, -20, 10);
    setCenter(neg, {0, 0});
    EXPECT_DOUBLE_EQ(neg.x(), -10);
    // Without a centre argument the rectangle comes back unchanged.
    EXPECT_EQ(withCenter(QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4));
}

TEST(BezierPath, OneCurveCornersIgnoreTheOriginAndStayOpen)
{
    // The corner mask is 0, so the radius of 5 has no effect and only straight elements come out.
    const auto a = BezierPath::rounded(QRectF(10, 10, 100, 50), 0, BezierPath::CornerRadius::all(5));
    const auto b = BezierPath::rounded(QRectF(0, 0, 100, 50), 0, BezierPath::CornerRadius::all(5));
    ASSERT_EQ(a.elements().size(), 5u);
    // The path starts at the bottom right corner and its first line ends there too, because an
    // unrounded corner has no radius to step back by. The offset (10, 10) of the first rectangle
    // does not appear.
    const std::vector<QPointF> expected{{100, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(a.elements()[i].points[0], expected[i]);
        EXPECT_EQ(b.elements()[i].points[0], expected[i]);
    }
    const auto top = BezierPath::roundedTop(QRectF(0, 0, 100, 50), 5);
    int curves = 0;
    for (const auto& e : top.elements())
        curves += e.kind == BezierPath::Kind::curveTo;
    EXPECT_EQ(curves, 2);
    EXPECT_NE(top.elements().back().kind, BezierPath::Kind::close);
    // Flipping swaps top and bottom but keeps left and right: topLeft becomes bottomLeft and
    // bottomRight becomes topRight.
    EXPECT_EQ(BezierPath::flipped(BezierPath::topLeft | BezierPath::bottomRight), BezierPath::bottomLeft | BezierPath::topRight);
    EXPECT_EQ(BezierPath::flipped(0), 0);
}

TEST(BezierPath, ContinuousCornersAreLimitedInOrder)
{
    const double k = BezierPath::continuousK;
    auto r = BezierPath::limitedContinuousRadii(QRectF(0, 0, 100, 100), BezierPath::CornerRadius::all(10));
    EXPECT_DOUBLE_EQ(r.topRight, 10);
    EXPECT_DOUBLE_EQ(r.topLeft, 10);
    // A continuous corner uses k times its radius along a side. The top right is served first and
    // takes the whole side of 100, so its radius is 100 / k and nothing remains for the bottom
    // right. The bottom left then finds its sides free and gets 100 / k, which leaves the top left
    // with 0.
    r = BezierPath::limitedContinuousRadii(QRectF(0, 0, 100, 100), BezierPath::CornerRadius::all(1000));
    EXPECT_NEAR(r.topRight, 100 / k, 1e-9);
    EXPECT_NEAR(r.bottomRight, 0, 1e-9);
    EXPECT_NEAR(r.bottomLeft, 100 / k, 1e-9);
    EXPECT_NEAR(r.topLeft, 0, 1e-9);

    const QRectF rect(20, 30, 80, 40);
    const auto p = BezierPath::continuousRoundedRect(rect, 12);
    EXPECT_EQ(p.elements().back().kind, BezierPath::Kind::close);
    // The control point rectangle includes the curve handles, so this is stricter than checking
    // the drawn outline: no handle may leave the rectangle. It also shows that this builder keeps
    // the rectangle's origin.
    const QRectF bounds = p.toPainterPath().controlPointRect();
    EXPECT_NEAR(bounds.left(), rect.left(), 1e-9);
    EXPECT_NEAR(bounds.right(), rect.right(), 1e-9);
    EXPECT_NEAR(bounds.top(), rect.top(), 1e-9);
    EXPECT_NEAR(bounds.bottom(), rect.bottom(), 1e-9);
}

TEST(BezierPath, OneCurveElementListWithEveryCorner)
{
    // y-up frame: bottom corners at y = 0; each radius used unchanged; both control points on the square corner.
    const BezierPath::CornerRadius r{/*topLeft*/ 3, /*topRight*/ 4, /*bottomLeft*/ 5, /*bottomRight*/ 6};
    const auto p = BezierPath::rounded(QRectF(7, 9, 40, 20),
                                       BezierPath::topLeft | BezierPath::topRight | BezierPath::bottomLeft | BezierPath::bottomRight, r);
    using K = BezierPath::Kind;
    // Four different radii reveal any mix-up of corners. With width 40 and height 20, the bottom
    // right radius 6 gives 40 - 6 = 34 on the bottom edge and 6 on the right one; the top right
    // radius 4 gives 20 - 4 = 16 and 40 - 4 = 36.
    const std::vector<BezierPath::Element> expected{
        {K::moveTo, {{40, 0}}},
        {K::lineTo, {{34, 0}}},
        {K::curveTo, {{40, 0}, {40, 0}, {40, 6}}},
        {K::lineTo, {{40, 16}}},
        {K::curveTo, {{40, 20}, {40, 20}, {36, 20}}},
        {K::lineTo, {{3, 20}}},
        {K::curveTo, {{0, 20}, {0, 20}, {0, 17}}},
        {K::lineTo, {{0, 5}}},
        {K::curveTo, {{0, 0}, {0, 0}, {5, 0}}},
    };
    // This must stop the test on a mismatch, since the loop below indexes both lists by the
    // expected length.
    ASSERT_EQ(p.elements().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.elements()[i].kind, expected[i].kind);
        EXPECT_EQ(p.elements()[i].points, expected[i].points);
    }
}

TEST(BezierPath, ContinuousCornerElementsFollowTheCoefficientTable)
{
    // (a, b) pairs of one corner: line end, then per curve control 1, control 2, end.
    const double line[2] = {1.28195, 0};
    const double curves[3][3][2] = {
        {{0.83619, 0}, {0.67455, 0.04641}, {0.51158, 0.13357}},
        {{0.34862, 0.22072}, {0.221494, 0.34862}, {0.13357, 0.51158}},
        {{0.04642, 0.67454}, {0, 0.83619}, {0, 1.28195}},
    };
    const QRectF rect(10, 20, 200, 100);
    const double radius = 10;
    const auto p = BezierPath::continuousRoundedRect(rect, radius);
    // One move, then a line and three curves for each of the four corners, then the close: 18
    // elements.
    ASSERT_EQ(p.elements().size(), 1u + 4 * 4 + 1);
    EXPECT_EQ(p.elements()[0].kind, BezierPath::Kind::moveTo);
    // The start lies on the top edge, 1.28195 radii right of the left side, which is where the
    // last curve of the top left corner ends.
    EXPECT_NEAR(p.elements()[0].points[0].x(), 10 + 12.8195, 1e-9);
    EXPECT_NEAR(p.elements()[0].points[0].y(), 20, 1e-9);
    // c is the square corner, u points from it back along the side the path arrives on, and v
    // points along the side it leaves by. One coefficient table can therefore serve all four
    // corners.
    struct Corner {
        QPointF c, u, v;
    };
    // Walked top-right, bottom-right, bottom-left, top-left in a y-down frame.
    const Corner corners[4] = {{{210, 20}, {-1, 0}, {0, 1}},
                               {{210, 120}, {0, -1}, {-1, 0}},
                               {{10, 120}, {1, 0}, {0, -1}},
                               {{10, 20}, {0, 1}, {1, 0}}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& c = corners[k];
        // For the top right corner the pair (0.83619, 0) gives x = 210 - 8.3619 = 201.6381 and y =
        // 20.
        auto at = [&](const double ab[2]) { return c.c + radius * (ab[0] * c.u + ab[1] * c.v); };
        // Index 0 is the move and each corner takes four elements, so corner 2 has its line at 9
        // and its curves at 10 to 12.
        const auto& l = p.elements()[1 + k * 4];
        ASSERT_EQ(l.kind, BezierPath::Kind::lineTo);
        EXPECT_NEAR(l.points[0].x(), at(line).x(), 1e-9);
        EXPECT_NEAR(l.points[0].y(), at(line).y(), 1e-9);
        for (int n = 0; n < 3; ++n) {
            const auto& e = p.elements()[2 + k * 4 + n];
            ASSERT_EQ(e.kind, BezierPath::Kind::curveTo);
            for (int q = 0; q < 3; ++q) {
                // At radius 10 this tolerance allows a coefficient to differ by 1e-5, about the
                // last digit of the table. The line ends above are held to 1e-9.
                EXPECT_NEAR(e.points[q].x(), at(curves[n][q]).x(), 1e-4) << "curve " << n << " point " << q;
                EXPECT_NEAR(e.points[q].y(), at(curves[n][q]).y(), 1e-4) << "curve " << n << " point " << q;
            }
        }
    }
    EXPECT_EQ(p.elements().back().kind, BezierPath::Kind::close);
}

TEST(BezierPath, DrawablePathSkipsQuadraticElements)
{
    BezierPath p;
    p.moveTo({0, 0});
    p.quadTo({5, 5}, {10, 0});
    p.lineTo({10, 10});
    const auto q = p.toPainterPath();
    // Only the move and the line arrive. The skipped element does not move the current point
    // either, so the line starts at (0, 0) and not at the quadratic's end (10, 0).
    ASSERT_EQ(q.elementCount(), 2);
    EXPECT_EQ(QPointF(q.elementAt(1)), QPointF(10, 10));
}

namespace {
// Makes runTask blocking for the tests. If no callback arrives within 20 seconds the result is
// -999 with empty texts, so the caller's checks fail instead of the test hanging.
TaskResult runAndWait(const QString& cmd, const QStringList& args)
{
    std::mutex m;
    std::condition_variable cv;
    std::optional<TaskResult> out;
    EXPECT_TRUE(runTask(cmd, args, [&](const TaskResult& r) {
        // Storing and notifying both happen under the lock, so the waiter cannot return and
        // destroy the condition variable while notify_all is still using it.
        std::lock_guard l(m);
        out = r;
        cv.notify_all();
    }));
    std::unique_lock l(m);
    // The predicate covers a child that finishes before the wait begins, when the notification has
    // already passed, and also spurious wakeups.
    cv.wait_for(l, std::chrono::seconds(20), [&] { return out.has_value(); });
    return out.value_or(TaskResult{-999, {}, {}});
}
} // namespace

TEST(RunTask, CollectsBothStreamsTrimmedAndWhole)
{
    // Blank lines at both ends are trimmed while the inner line break stays, and the exit code
    // passes through unchanged.
    auto r = runAndWait("/bin/sh", {"-c", "printf '\\n\\nhé\\nllo\\n'; printf 'bad' >&2; exit 3"});
    EXPECT_EQ(r.result, 3);
    EXPECT_EQ(r.output, QString::fromUtf8("hé\nllo"));
    EXPECT_EQ(r.error, "bad");
    // A large output split across many reads keeps multi-byte characters whole.
    r = runAndWait("/bin/sh", {"-c", "i=0; while [ $i -lt 20000 ]; do printf 'é'; i=$((i+1)); done"});
    // The output is 40000 bytes, two for each character, but size counts UTF-16 units and each é
    // is one.
    EXPECT_EQ(r.output.size(), 20000);
    EXPECT_FALSE(r.output.contains(QChar::ReplacementCharacter));
    // Bytes that are not UTF-8 become replacement characters instead of losing the text around them.
    r = runAndWait("/bin/sh", {"-c", "printf 'a\\377b'"});
    EXPECT_EQ(r.output, QString("a") + QChar(QChar::ReplacementCharacter) + "b");
    // Both pipes are drained together: a child filling standard error while writing standard output finishes.
    r = runAndWait("/bin/sh", {"-c", "i=0; while [ $i -lt 3000 ]; do echo errorline-$i >&2; echo out-$i; i=$((i+1)); done"});
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.error.endsWith("errorline-2999"));
    EXPECT_TRUE(r.output.startsWith("out-0\nout-1\n"));
    // 3000 lines hold 3000 line breaks, and trimming removes the last one.
    EXPECT_EQ(r.output.count('\n'), 2999);
    // A child killed by a signal reports 128 plus the signal number, as shells do, here 137.
    r = runAndWait("/bin/sh", {"-c", "kill -9 $$"});
    EXPECT_EQ(r.result, 128 + 9);
    // Arguments reach the program directly with no shell in between, so the space, the semicolon
    // and the $(x) stay plain text in one argument.
    r = runAndWait("/bin/echo", {"a b; $(x)"});
    EXPECT_EQ(r.output, "a b; $(x)");
    QString err;
    // A program that cannot start is reported by the false return and the error text; the callback
    // must not run as well.
    EXPECT_FALSE(runTask("/nonexistent/tool", {}, [](const TaskResult&) { ADD_FAILURE() << "must not complete"; }, &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(RunTask, HostileArgumentsOutputAndSignalSettings)
{
    // A NUL would cut the argument the child sees: refused before anything starts.
    QString err;
    EXPECT_FALSE(runTask("/bin/echo", {QStringLiteral("rm") + QChar(0) + "-rf"}, [](const TaskResult&) { ADD_FAILURE() << "must not run"; }, &err));
    EXPECT_FALSE(err.isEmpty());
    // The program name is checked for a NUL just as the arguments are.
    EXPECT_FALSE(runTask(QStringLiteral("/bin/echo") + QChar(0), {}, {}, &err));

    // The child reads nothing of ours.
    auto r = runAndWait("/bin/sh", {"-c", "readlink /proc/self/fd/0"});
    EXPECT_EQ(r.output, "/dev/null");

    // Output past the cap is dropped, and the child still finishes.
    r = runAndWait("/bin/sh", {"-c", "head -c 20000000 /dev/zero | tr '\\0' a; echo tail >&2"});
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.output.size(), maximumTaskOutputBytes);
    EXPECT_EQ(r.error, "tail");
    EXPECT_FALSE(runAndWait("/bin/echo", {"short"}).truncated);

    // With SIGCHLD ignored the kernel reaps the child itself: its status is unknown, never success.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    r = runAndWait("/bin/sh", {"-c", "exit 0"});
    ::sigaction(SIGCHLD, &previous, nullptr);
    // The child did exit with 0, but that status can no longer be collected, so the result must be
    // nonzero and come with an error text.
    EXPECT_NE(r.result, 0);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(FileUrl, TypesNamesAndDiskImages)
{
    using namespace fileurl;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("f");
    QFile(file).open(QIODevice::WriteOnly);
    // The target does not exist on purpose: the link must be recognised as itself, without being
    // followed.
    QFile::link(dir.filePath("missing"), dir.filePath("link"));
    EXPECT_EQ(fileType(file), FileType::file);
    EXPECT_EQ(fileType(dir.path()), FileType::directory);
    EXPECT_EQ(fileType(dir.filePath("link")), FileType::symbolicLink);
    EXPECT_EQ(fileType(dir.filePath("nothing")), FileType::unknown);

    EXPECT_EQ(appName("/Applications/Calculator.app"), "Calculator");
    // Each ".app" is removed wherever it stands, not only at the end: My.application.app loses two
    // and leaves "My" + "lication". Upper case ".APP" does not match.
    EXPECT_EQ(appName("/x/Tool.app.bak"), "Tool.bak");
    EXPECT_EQ(appName("/x/My.application.app"), "Mylication");
    EXPECT_EQ(appName("/x/Big.APP"), "Big.APP");

    // A loop device with a backing file is a disk image; one without, or a plain disk, is not.
    QDir(dir.path()).mkpath("sys/block/loop3/loop");
    QFile backing(dir.filePath("sys/block/loop3/loop/backing_file"));
    backing.open(QIODevice::WriteOnly);
    backing.write("/home/u/image.img\n");
    backing.close();
    QDir(dir.path()).mkpath("sys/class/block/sda/device");
    QFile model(dir.filePath("sys/class/block/sda/device/model"));
    model.open(QIODevice::WriteOnly);
    // The value ends in a line break, as sysfs files do, and must still match the model name.
    model.write("Disk Image\n");
    model.close();
    EXPECT_TRUE(isDiskImageMount("/dev/loop3", "ext4", dir.path()));
    EXPECT_FALSE(isDiskImageMount("/dev/loop4", "ext4", dir.path()));
    EXPECT_TRUE(isDiskImageMount("/dev/sda", "ext4", dir.path())); // model equals "Disk Image" exactly
    // This mount is recognised without any entry in the device tree.
    EXPECT_TRUE(isDiskImageMount("squashfuse", "fuse.squashfuse", dir.path()));
    EXPECT_FALSE(isDiskImageMount("/dev/nvme0n1p2", "ext4", dir.path()));
    // A path whose folders do not exist gives false rather than an error.
    EXPECT_FALSE(isOnDiskImage(dir.filePath("no/such/dir/item")));
    EXPECT_EQ(systemSettings(), "/System/Applications/System Settings.app");
}
