// The processor card: its two rows add up to the load in the ring, niced time included, and its line drawings
// (the chip, the command-line tool of a process) are drawn in the text colour of the palette in force.
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/pages/Sections.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::pages;

namespace {

MachineState withProcessorTicks(uint64_t user, uint64_t system, uint64_t idle, uint64_t nice)
{
    MachineState s = samples::notebook(3);
    auto h = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    h->cpuReports.push(std::make_shared<const CPUUsageReport>(std::vector<CPUUsageSample>{CPUUsageSample(user, system, idle, nice)}, 1.0));
    s.histories = h;
    return s;
}

// The mean lightness (0…255) of the pixels an image covers.
double inkLightness(const ui::ImageRef& image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const QColor c = image->pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            sum += c.lightness();
            ++count;
        }
    return count ? sum / count : -1;
}

} // namespace

TEST(ProcessorCard, SystemAndUserAddUpToTheLoadWithNicedTimeInUser)
{
    struct Case {
        uint64_t user, system, idle, nice;
        unsigned load, systemPercent, userPercent;
    };
    const Case cases[] = {
        {20, 36, 9, 35, 91, 36, 55},   // a niced build: nice is a third of the time
        {30, 10, 60, 0, 40, 10, 30},   // nothing niced
        {0, 0, 40, 60, 60, 0, 60},     // only niced work
        {1, 1, 0, 1, 100, 33, 67},     // each part cut to 33: User takes the rest
        {0, 0, 0, 0, 0, 0, 0},         // an interval without ticks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " " << c.system << " " << c.idle << " " << c.nice);
        const auto card = cpuCard(withProcessorTicks(c.user, c.system, c.idle, c.nice));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->lastUsagePercent, c.load);
        ASSERT_EQ(card->chartEntries.size(), 2u);
        EXPECT_EQ(card->chartEntries[0].percent, c.systemPercent);
        EXPECT_EQ(card->chartEntries[1].percent, c.userPercent);
        EXPECT_EQ(card->chartEntries[0].percent + card->chartEntries[1].percent, card->lastUsagePercent);
    }
}

TEST(ProcessorCard, LineDrawingsTakeTheTextColourOfTheAppearance)
{
    const QPalette saved = QApplication::palette();
    struct Look {
        const char* name;
        QColor window, text;
    };
    const Look looks[] = {{"dark", QColor(30, 30, 30), QColor(240, 240, 240)}, {"light", QColor(246, 246, 246), QColor(20, 20, 20)}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        QPalette p = saved;
        p.setColor(QPalette::Window, look.window);
        p.setColor(QPalette::WindowText, look.text);
        QApplication::setPalette(p);
        MachineState s = withProcessorTicks(30, 10, 60, 0);
        auto h = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
        // A process without an application icon shows the command-line tool's picture.
        ProcessCPUReport processes;
        ProcessCPUReport::ProcessCPUActivity a;
        a.usageFraction = 0.5;
        a.info.name = QStringLiteral("make");
        processes.topTasks.push_back(a);
        h->processCPUReports.push(std::make_shared<const ProcessCPUReport>(processes));
        s.histories = h;
        const auto card = cpuCard(s);
        ASSERT_TRUE(card);
        ASSERT_TRUE(card->icon);
        ASSERT_EQ(card->appEntries.size(), 1u);
        ASSERT_TRUE(card->appEntries[0].icon);
        for (const ui::ImageRef& image : {card->icon, card->appEntries[0].icon}) {
            const double ink = inkLightness(image);
            ASSERT_GE(ink, 0) << "nothing drawn";
            EXPECT_LT(std::abs(ink - look.text.lightness()), 40) << "ink " << ink << " on a window of " << look.window.lightness();
        }
    }
    QApplication::setPalette(saved);
}
