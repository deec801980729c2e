#include "EdidBlocks.h"

#include "mavrel/platform/graphics/Edid.h"

#include <gtest/gtest.h>

using namespace mavrel::platform::graphics;
namespace et = edidtest;

TEST(EdidTimings, InterlacedTimingsGiveTheFrameHeightAndTheFieldRate)
{
    struct Case {
        et::DetailedTiming timing;
        int width, height;
        double rate;
        bool interlaced;
    };
    const Case cases[] = {
        {et::timing1080i60(), 1920, 1080, 60.0, true},
        {et::timing1080i50(), 1920, 1080, 50.0, true},
        {et::timing1080p60(), 1920, 1080, 60.0, false},
        {et::timing720p60(), 1280, 720, 60.0, false},
    };
    for (const auto& c : cases) {
        const auto r = parseEdid(et::Builder().timing(0, c.timing).bytes());
        ASSERT_TRUE(r.edid);
        ASSERT_EQ(r.edid->detailedTimings.size(), 1u);
        const EdidTiming& t = r.edid->detailedTimings[0];
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.interlaced ? "i" : "p") << c.rate);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.interlaced, c.interlaced);
        ASSERT_TRUE(t.refreshRate);
        EXPECT_NEAR(*t.refreshRate, c.rate, 0.01);
    }
}

TEST(EdidTimings, AspectRatioBytesAreNoSize)
{
    struct Case {
        int version, revision, b21, b22;
        std::pair<int, int> sizeMM;
        std::optional<double> ratio;
    };
    const Case cases[] = {
        {1, 4, 79, 0, {0, 0}, 1.78},          // 16:9 landscape, not a 79 cm wide screen
        {1, 4, 0, 79, {0, 0}, 100.0 / 178.0}, // portrait
        {1, 4, 60, 34, {600, 340}, std::nullopt},
        {1, 4, 0, 0, {0, 0}, std::nullopt},    // unknown
        {1, 3, 79, 0, {0, 0}, std::nullopt},   // before 1.4: just an unknown size
    };
    for (const auto& c : cases) {
        // The timing gives no millimetres, so the block's bytes decide.
        auto t = et::timing1080p60();
        t.widthMM = t.heightMM = 0;
        const auto r = parseEdid(et::Builder().version(c.version, c.revision).sizeBytes(c.b21, c.b22).timing(0, t).bytes());
        ASSERT_TRUE(r.edid);
        SCOPED_TRACE(testing::Message() << c.version << "." << c.revision << " " << c.b21 << "/" << c.b22);
        EXPECT_EQ(r.edid->physicalSizeMM(), c.sizeMM);
        ASSERT_EQ(r.edid->aspectRatio.has_value(), c.ratio.has_value());
        if (c.ratio) {
            EXPECT_NEAR(*r.edid->aspectRatio, *c.ratio, 1e-9);
        }
    }
}

TEST(EdidTimings, AMissingOrDamagedExtensionKeepsTheBaseBlock)
{
    const auto base = et::Builder().name(1, QStringLiteral("TV 55")).sizeBytes(121, 68).timing(0, et::timing1080p60());
    struct Case {
        const char* what;
        QByteArray bytes;
        int extensions;
        qsizetype problems;
    };
    QByteArray damaged = et::Builder(base).extensions(2, 2).bytes();
    damaged[128 + 128 + 5] = char(damaged[128 + 128 + 5] + 1); // the second extension's checksum breaks
    const Case cases[] = {
        {"whole", et::Builder(base).extensions(1, 1).bytes(), 1, 0},
        {"announced but missing", et::Builder(base).extensions(1, 0).bytes(), 0, 1},
        {"one of two missing", et::Builder(base).extensions(2, 1).bytes(), 1, 1},
        {"second damaged", damaged, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = parseEdid(c.bytes);
        EXPECT_FALSE(r.error);
        ASSERT_TRUE(r.edid);
        EXPECT_EQ(r.edid->productName, QStringLiteral("TV 55"));
        EXPECT_EQ(r.edid->physicalSizeMM(), std::make_pair(600, 340)); // the timing's millimetres
        EXPECT_EQ(r.edid->widthCm, 121);
        EXPECT_EQ(r.edid->extensionCount, c.extensions);
        EXPECT_EQ(r.edid->problems.size(), c.problems);
    }
}

TEST(EdidTimings, ExtensionsAreReadOnlyFromTheBytesGivenAndOnlyAsAnnounced)
{
    const auto base = et::Builder().name(1, QStringLiteral("TV 55")).timing(0, et::timing1080p60());
    // Sound extension blocks lie just past the end of what the reader is handed: a reader that looks past the
    // end, or counts blocks nobody announced, finds them.
    const QByteArray whole = et::Builder(base).extensions(1, 1).bytes();
    ASSERT_EQ(whole.size(), 256);
    ASSERT_EQ(parseEdid(whole).edid->extensionCount, 1);
    const QByteArray unannounced = et::Builder(base).extensions(0, 0).bytes() + whole.mid(128);
    struct Case {
        const char* what;
        QByteArray bytes;
        qsizetype problems;
    };
    const Case cases[] = {
        {"announced, and cut off at the base block", QByteArray::fromRawData(whole.constData(), 128), 1},
        {"announced, and cut off inside the extension", QByteArray::fromRawData(whole.constData(), 200), 1},
        {"announced, one byte short", QByteArray::fromRawData(whole.constData(), 255), 1},
        {"a whole block nobody announced", unannounced, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = parseEdid(c.bytes);
        EXPECT_FALSE(r.error);
        ASSERT_TRUE(r.edid);
        EXPECT_EQ(r.edid->extensionCount, 0);
        EXPECT_EQ(r.edid->productName, QStringLiteral("TV 55"));
        ASSERT_EQ(r.edid->problems.size(), c.problems);
        if (c.problems) {
            EXPECT_TRUE(r.edid->problems.front().contains(describe(EdidError::truncated))) << r.edid->problems.front().toStdString();
        }
    }
}
