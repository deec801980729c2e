// The machine's identity from a fixture machine, and its version text and coding.
#include "mavrel/system/DeviceInfo.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace mavrel;

// Reads the same description twice, first as loaded and then with a UUID added, to show that the
// UUID alone decides whether an identity is returned.
TEST(DeviceInfo, FromAFixtureMachine)
{
    const QString folder = QStringLiteral(MAVREL_FIXTURES_DIR "/system");
    QFile file(folder + "/notebook-intel.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    tolvane::Json description = tolvane::Json::parse(file.readAll().toStdString());
    // Without the UUID (an unprivileged reader) there is no identity at all.
    EXPECT_FALSE(DeviceInfo::current(SystemPlatform::fromFixture(description, folder)));

    // The reference is needed so that the UUID lands in description itself and not in a copy of
    // the entry.
    for (auto& entry : description["registry"]["entries"])
        if (entry["class"] == "IOPlatformExpertDevice")
            entry["properties"]["IOPlatformUUID"] = "12345678-ABCD-4EF0-9876-0123456789AB";
    const auto info = DeviceInfo::current(SystemPlatform::fromFixture(description, folder));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->uuid, QStringLiteral("12345678-ABCD-4EF0-9876-0123456789AB"));
    EXPECT_EQ(info->osVersion, QStringLiteral("macOS 13.4.1 (22F82)"));
    EXPECT_EQ(info->model, QStringLiteral("MacBookPro11,4"));
    EXPECT_EQ(info->debugDescription(), QStringLiteral("DeviceInfo:\nUUID: 12345678-ABCD-4EF0-9876-0123456789AB\nOS Version: macOS 13.4.1 (22F82)\nModel: MacBookPro11,4"));
}

TEST(DeviceInfo, VersionTextAndCoding)
{
    // The version comes from the three numbers; the text only supplies the build in parentheses,
    // with or without the word Build. A patch of 0 is left out, so 14, 0, 0 becomes 14.0, but a
    // minor of 0 stays.
    struct Row {
        qint64 major, minor, patch;
        const char* text;
        const char* expected;
    };
    for (const Row& r : {Row{14, 2, 1, "Version 14.2.1 (Build 23C71)", "macOS 14.2.1 (23C71)"}, Row{14, 0, 0, "Version 14.0 (Build 23A344)", "macOS 14.0 (23A344)"},
                         Row{13, 1, 0, "(22C65)", "macOS 13.1 (22C65)"}})
        EXPECT_EQ(DeviceInfo::formatVersion(QStringLiteral("macOS"), r.major, r.minor, r.patch, QString::fromLatin1(r.text)),
                  QString::fromLatin1(r.expected));

    const DeviceInfo a{QStringLiteral("U"), QStringLiteral("OS"), QStringLiteral("M1")};
    DeviceInfo b = a;
    // Changing one member is enough to make two identities unequal.
    b.model = QStringLiteral("M2");
    EXPECT_NE(a, b);
    tolvane::Json j = a;
    // The exact text pins the key names and their alphabetical order.
    EXPECT_EQ(j.dump(), R"({"model":"M1","osVersion":"OS","uuid":"U"})");
    EXPECT_EQ(j.get<DeviceInfo>(), a);
    // All three keys are required, and below, a number is not accepted as the model.
    tolvane::Json missing = tolvane::Json::parse(R"({"uuid":"U","osVersion":"OS"})");
    EXPECT_ANY_THROW(missing.get<DeviceInfo>());
    tolvane::Json wrongType = tolvane::Json::parse(R"({"uuid":"U","osVersion":"OS","model":3})");
    EXPECT_ANY_THROW(wrongType.get<DeviceInfo>());
}
