/*
 * Checks the layout, colours and texts of the PDF report, mostly by reading back recorded drawing
 * operations instead of PDF bytes. The generator is given a canvas factory; the one here hands out
 * a RecordingCanvas and keeps hold of its list of operations, which the tests search by text, kind
 * and colour. Heights grow upwards: content starts at 722 and y falls as the page fills, so
 * rect.top() is the lower edge of a text. The last two tests write files with the default canvas
 * and check the bytes and the rendered pages.
 */
#include "mavrel/report/SystemReportPDFGenerator.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel::report;
using Op = RecordingCanvas::Op;

namespace {

// The factory captures this, so an object has to stay where it was built: the lambda of a copied
// or moved one would still write to the old object's ops.
struct Recorded {
    SystemReportPDFGenerator generator{[this](QByteArray*) {
        auto c = std::make_unique<RecordingCanvas>();
        ops = c->ops;
        return c;
    }};
    // Ownership is shared with the canvas, so the list stays readable even once the generator has
    // destroyed the canvas. Each generation puts a new list here.
    std::shared_ptr<std::vector<Op>> ops;

    // Returns a copy, so the result of an earlier run stays intact when the next run replaces ops.
    // A failed generation is noted with EXPECT because the ASSERT macros cannot be used in a
    // function that returns a value.
    std::vector<Op> run(const SystemReport& r)
    {
        std::optional<QByteArray> bytes = generator.generatePDF(r);
        EXPECT_TRUE(bytes.has_value());
        return *ops;
    }
};

// Compares the whole string and returns the first match in drawing order, or null. The pointer
// refers into ops, so the vector has to outlive it.
const Op* findText(const std::vector<Op>& ops, const QString& text)
{
    for (const auto& op : ops)
        if (op.kind == Op::Kind::text && op.text == text)
            return &op;
    return nullptr;
}

int pages(const std::vector<Op>& ops)
{
    return int(std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.kind == Op::Kind::beginPage; }));
}

SystemReport::StorageInfo::StorageDevice device(const QString& name)
{
    SystemReport::StorageInfo::StorageDevice d;
    d.name = name;
    d.capacity = 1LL << 40;
    // 61 shows up in the report as a temperature and 25 as hours of operation, split into one day
    // and one hour. The page break test looks for these texts, so a change here has to be carried
    // over to it.
    d.smart = SystemReport::StorageInfo::SMARTStatus{QStringLiteral("VERIFIED"), true, 61, 25, 3, std::nullopt};
    return d;
}

} // namespace

TEST(ReportPdf, TitleBlockAndFirstBandPositions)
{
    Recorded rec;
    SystemReport r;
    const auto ops = rec.run(r);
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, Op::Kind::beginPage);
    const Op* title = findText(ops, QStringLiteral("MAVREL"));
    ASSERT_TRUE(title);
    // The lower edge is the drawing height less the font size and 5 more: 722 - 32 - 5 = 685. The
    // width of 512 leaves 50 on either side of a US Letter page, which is 612 points wide.
    EXPECT_EQ(title->rect, QRectF(50, 722 - 32 - 5, 512, 42));
    EXPECT_EQ(title->font, (ReportFont{32, ReportFont::Weight::light}));
    // The first band: drawn at 597, its fill from 567 to 602.
    const auto band = std::find_if(ops.begin(), ops.end(), [](const Op& o) { return o.kind == Op::Kind::fill && o.color == SystemReportPDFGenerator::bandColor(); });
    ASSERT_NE(band, ops.end());
    EXPECT_EQ(band->rect, QRectF(40, 567, 532, 35));
    // Sections without data differ: battery and sensors vanish together with their bands, while
    // USB keeps a line saying that nothing is connected.
    EXPECT_FALSE(findText(ops, QStringLiteral("Battery Information")));
    EXPECT_FALSE(findText(ops, QStringLiteral("Thermal Sensors")));
    EXPECT_TRUE(findText(ops, QStringLiteral("No USB devices connected")));
    // The network band no longer fits on the first page: it opens the second one at its top.
    r.network.bluetooth = SystemReport::NetworkInfo::BluetoothInfo{};
    const auto withBluetooth = rec.run(r);
    const Op* network = findText(withBluetooth, QStringLiteral("Network Interfaces"));
    ASSERT_TRUE(network);
    // Adding the font size 16 and the 5 back to the lower edge gives the height at which the band
    // was drawn, here the top of the page.
    EXPECT_EQ(network->rect.top() + 16 + 5, 722);
    EXPECT_EQ(pages(withBluetooth), 2);
}

// The network band has rows only for Wi-Fi and Bluetooth: a machine with neither (wired only) gets no band.
TEST(ReportPdf, TheNetworkBandOnlyWithRowsUnderIt)
{
    struct Row {
        const char* name;
        bool wifi, bluetooth;
    };
    const Row rows[] = {{"wired only", false, false}, {"Wi-Fi", true, false}, {"Bluetooth", false, true}, {"both", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Recorded rec;
        SystemReport r;
        // Each row has a wired interface, so the first one shows that ethernet alone brings
        // neither the band nor a second page.
        r.network.ethernet.push_back({});
        if (row.wifi)
            r.network.wifi = SystemReport::NetworkInfo::WiFiInfo{};
        if (row.bluetooth)
            r.network.bluetooth = SystemReport::NetworkInfo::BluetoothInfo{};
        const auto ops = rec.run(r);
        const bool any = row.wifi || row.bluetooth;
        EXPECT_EQ(findText(ops, QStringLiteral("Network Interfaces")) != nullptr, any);
        EXPECT_EQ(findText(ops, QStringLiteral("Wi-Fi")) != nullptr, row.wifi);
        EXPECT_EQ(findText(ops, QStringLiteral("Bluetooth")) != nullptr, row.bluetooth);
        // Without the band the report ends on its first page.
        EXPECT_EQ(pages(ops), any ? 2 : 1);
    }
}

TEST(ReportPdf, PageBreakRuleAndRowsNeverRunOffThePage)
{
    Recorded rec;
    SystemReport r;
    // These counts exceed what the report lists for sensors and USB devices, so the limits on
    // lists are met as well as the page breaks.
    for (int i = 0; i < 12; ++i)
        r.storage.devices.push_back(device(QStringLiteral("Drive %1").arg(i)));
    for (int i = 0; i < 20; ++i)
        r.thermal.sensors.push_back({QStringLiteral("T%1").arg(i), QStringLiteral("Sensor %1").arg(i), 40.0 + i * 3, QStringLiteral("°C"),
                                     SystemReport::ThermalInfo::Sensor::SensorType::temperature});
    for (int i = 0; i < 12; ++i)
        r.usb.devices.push_back({QStringLiteral("Device %1").arg(i), QStringLiteral("Vendor"), {}, {}, {}, {}, {}, {}});
    const auto ops = rec.run(r);
    EXPECT_GT(pages(ops), 2);
    for (const auto& op : ops)
        if (op.kind == Op::Kind::text) {
            // 74 is the lower edge of an 11-point text drawn at 90. A smaller value would mean
            // that a row went on below the point where a new page was due.
            EXPECT_GE(op.rect.top(), 90 - 11 - 5) << op.text.toStdString();
        }
    // The line counts all 12 devices although the list stops before Device 10.
    EXPECT_TRUE(findText(ops, QStringLiteral("12 devices connected")));
    EXPECT_FALSE(findText(ops, QStringLiteral("Device 10")));
    // Sensors are cut after 15 in input order, not by value: index 15 has 85 degrees and is left
    // out although it is hotter than the 15 before it.
    EXPECT_TRUE(findText(ops, QStringLiteral("Sensor 14:")));
    EXPECT_FALSE(findText(ops, QStringLiteral("Sensor 15:")));
    EXPECT_TRUE(findText(ops, QStringLiteral("1 days, 1 hours")));
    const Op* status = findText(ops, QStringLiteral("VERIFIED"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->color, SystemReportPDFGenerator::systemGreen());
    EXPECT_EQ(findText(ops, QStringLiteral("61°C"))->color, SystemReportPDFGenerator::systemRed());
}

// A heading never stands alone at the foot of a page: the line after each band, sub-heading and device name is on
// the heading's page. The processor's graphics rows (one each) move everything below down in steps of a row, so
// every heading comes to the foot of page 1 in one of the reports.
TEST(ReportPdf, AHeadingStaysOnThePageOfItsFirstLine)
{
    const QStringList headings{QStringLiteral("System Identification"), QStringLiteral("Processor Information"), QStringLiteral("CPU"),
                               QStringLiteral("Graphics"), QStringLiteral("Battery Information"), QStringLiteral("Memory Information"),
                               QStringLiteral("Storage Devices"), QStringLiteral("Drive 0"), QStringLiteral("Drive 1"),
                               QStringLiteral("S.M.A.R.T. Status"), QStringLiteral("System Usage"), QStringLiteral("Thermal Sensors"),
                               QStringLiteral("Temperature Sensors"), QStringLiteral("Fan Speeds"), QStringLiteral("USB Devices"),
                               QStringLiteral("Network Interfaces"), QStringLiteral("Wi-Fi"), QStringLiteral("Bluetooth")};
    // Collects the headings that were met. Without the size check at the end, a heading that is no
    // longer drawn, say after a change of its text, would go untested unnoticed.
    QSet<QString> seen;
    // 25 counts of graphics rows, each with and without a battery, give 50 reports whose lower
    // sections start at different heights.
    for (int gpus = 0; gpus <= 24; ++gpus)
        for (const bool battery : {false, true}) {
            SystemReport r;
            for (int i = 0; i < gpus; ++i)
                r.processor.gpu.push_back({QStringLiteral("GPU %1").arg(i), {}, {}, {}, {}});
            if (battery) {
                r.battery = SystemReport::BatteryInfo{};
                r.battery->isPresent = true;
                r.battery->health = 0.95;
            }
            // The optional sections are filled so that their headings get drawn; the two sensors
            // are of different types because each type has its own sub-heading.
            r.storage.devices = {device(QStringLiteral("Drive 0")), device(QStringLiteral("Drive 1"))};
            r.thermal.sensors = {{QStringLiteral("T0"), QStringLiteral("Sensor 0"), 40, QStringLiteral("°C"), SystemReport::ThermalInfo::Sensor::SensorType::temperature},
                                 {QStringLiteral("F0"), QStringLiteral("Fan 0"), 1200, QStringLiteral("rpm"), SystemReport::ThermalInfo::Sensor::SensorType::fan}};
            r.usb.devices.push_back({QStringLiteral("Keyboard"), QStringLiteral("Vendor"), {}, {}, {}, {}, {}, {}});
            r.network.wifi = SystemReport::NetworkInfo::WiFiInfo{};
            r.network.bluetooth = SystemReport::NetworkInfo::BluetoothInfo{};
            Recorded rec;
            const auto ops = rec.run(r);
            int page = 0;
            std::optional<std::pair<QString, int>> heading; // the last heading drawn and its page
            for (const auto& op : ops) {
                if (op.kind == Op::Kind::beginPage)
                    ++page;
                if (op.kind != Op::Kind::text)
                    continue;
                // The pending heading is checked before the current text is looked up, because one
                // heading may directly follow another, as a sub-heading does under a band. In the
                // other order each heading would be compared with itself and always pass.
                if (heading) {
                    EXPECT_EQ(page, heading->second) << "\"" << heading->first.toStdString() << "\" ends page " << heading->second << " with "
                                                     << gpus << " graphics rows" << (battery ? " and a battery" : "");
                    heading.reset();
                }
                if (headings.contains(op.text)) {
                    heading = std::pair{op.text, page};
                    seen.insert(op.text);
                }
            }
        }
    EXPECT_EQ(seen.size(), headings.size());
}

TEST(ReportPdf, EnsureSpaceBoundary)
{
    // The primitives on a generation's canvas, driven directly.
    struct Probe : SystemReportPDFGenerator {
        using SystemReportPDFGenerator::SystemReportPDFGenerator;
        std::shared_ptr<std::vector<Op>> ops;
        void begin()
        {
            canvas = std::make_unique<RecordingCanvas>();
            ops = canvas->ops;
            attach(canvas.get());
        }
        std::unique_ptr<RecordingCanvas> canvas;
    };
    // A band still fits with y at 150 and moves to a new page at 149.5, which pins the limit down
    // to half a point.
    for (const auto& [y, newPage] : {std::pair{150.0, false}, std::pair{149.5, true}}) {
        Probe p;
        p.begin();
        p.startNewPage();
        // Set after the page is started, since a new page begins at the top and would replace the
        // value.
        p.setCurrentY(y);
        p.drawSectionHeader(QStringLiteral("Band"));
        EXPECT_EQ(pages(*p.ops), newPage ? 2 : 1) << y;
        const Op* band = findText(*p.ops, QStringLiteral("Band"));
        ASSERT_TRUE(band);
        EXPECT_EQ(band->rect.top() + 16 + 5, newPage ? 722 : y);
        // A band uses up 40 points from where it was drawn: 150 leaves 110, and after a page break
        // 722 leaves 682.
        EXPECT_EQ(p.currentY(), (newPage ? 722 : y) - 40);
    }
}

TEST(ReportPdf, StatusColoursAndTexts)
{
    using G = SystemReportPDFGenerator;
    struct Health { double health; const char* text; QColor color; };
    // The limits belong to the better colour: 0.8 is already yellow and 0.9 already green. The
    // decimal place matters, as 0.795 rounded to a whole percentage would read 80% and still be
    // red.
    for (const Health& h : {Health{0.795, "79.5%", G::systemRed()}, Health{0.8, "80.0%", G::systemYellow()}, Health{0.9, "90.0%", G::systemGreen()}}) {
        Recorded rec;
        SystemReport r;
        r.battery = SystemReport::BatteryInfo{};
        r.battery->isPresent = true;
        r.battery->health = h.health;
        const auto ops = rec.run(r);
        const Op* op = findText(ops, QString::fromLatin1(h.text));
        ASSERT_TRUE(op) << h.text;
        EXPECT_EQ(op->color, h.color) << h.text;
        // Charging was left at its default, which has to give this text.
        EXPECT_TRUE(findText(ops, QStringLiteral("Not Charging")));
    }
    struct Signal { qint64 rssi; const char* text; };
    // Here the limits fall into the weaker class: -50 is no longer Excellent and -70 no longer
    // Fair.
    for (const Signal& s : {Signal{-49, "-49 dBm (Excellent)"}, Signal{-50, "-50 dBm (Good)"}, Signal{-69, "-69 dBm (Fair)"}, Signal{-70, "-70 dBm (Poor)"}}) {
        Recorded rec;
        SystemReport r;
        r.network.wifi = SystemReport::NetworkInfo::WiFiInfo{};
        r.network.wifi->enabled = true;
        r.network.wifi->rssi = s.rssi;
        // The recorded list is a temporary here, which is fine because the pointer is only tested
        // for null within this statement and never followed.
        EXPECT_TRUE(findText(rec.run(r), QString::fromLatin1(s.text))) << s.text;
    }
    // 93784 is 86400 + 7200 + 180 + 4, and the four seconds are dropped. Exactly one hour has no
    // day part but keeps its zero minutes.
    EXPECT_EQ(G::uptimeText(93784), QStringLiteral("1 day, 2 hours, 3 minutes"));
    EXPECT_EQ(G::uptimeText(3600), QStringLiteral("1 hour, 0 minutes"));
    // Days appear from 24 hours on; below that the hours stand alone.
    EXPECT_EQ(G::powerOnText(23), QStringLiteral("23 hours"));
    EXPECT_EQ(G::powerOnText(24), QStringLiteral("1 days, 0 hours"));
}

TEST(ReportPdf, TwoGenerationsAreIndependentAndAFailedStartWritesNothing)
{
    Recorded rec;
    SystemReport r;
    const auto first = rec.run(r);
    const auto second = rec.run(r);
    EXPECT_EQ(first.size(), second.size());
    // After a run the number is one ahead of the last page drawn, so a report of one page leaves
    // 2. A count carried over from the first run would break this equality.
    EXPECT_EQ(rec.generator.pageNumber(), pages(second) + 1);
    EXPECT_EQ(findText(second, QStringLiteral("MAVREL"))->rect, findText(first, QStringLiteral("MAVREL"))->rect);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    // A file already at the target shows whether a failed generation touches it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The factory yields no canvas, so generatePDF returns an empty optional and writePDF has to
    // report the failure with the old content still in place.
    SystemReportPDFGenerator failing([](QByteArray*) { return std::unique_ptr<ReportCanvas>(); });
    EXPECT_FALSE(failing.generatePDF(r));
    const auto result = failing.writePDF(r, path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("Failed to generate PDF"));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
}

TEST(ReportPdf, RealDocumentIsWrittenWhole)
{
    SystemReport r;
    r.identification.modelName = QStringLiteral("Desk 9000");
    for (int i = 0; i < 10; ++i)
        r.storage.devices.push_back(device(QStringLiteral("Drive %1").arg(i)));
    SystemReportPDFGenerator g;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SystemReport.pdf"));
    ASSERT_TRUE(g.writePDF(r, path).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The end marker closes a PDF, so a file that was cut short fails here; trimmed drops a line
    // end after it.
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    // The character after Page matters: without it the count would also take in /Type /Pages, the
    // node of the page tree.
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 2);
    // Missing folders are not created; the call reports a failure.
    EXPECT_FALSE(g.writePDF(r, dir.filePath(QStringLiteral("missing-folder/x.pdf"))).ok);
}

TEST(ReportPdf, PagesRenderInAStandardReader)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    SystemReport r;
    r.identification.modelName = QStringLiteral("A model name long enough to need more room than the value column has on a US Letter page");
    r.battery = SystemReport::BatteryInfo{};
    r.battery->isPresent = true;
    r.battery->health = 0.85;
    for (int i = 0; i < 8; ++i)
        r.storage.devices.push_back(device(QStringLiteral("Drive %1").arg(i)));
    for (int i = 0; i < 30; ++i)
        r.thermal.sensors.push_back({QStringLiteral("T%1").arg(i), QStringLiteral("Sensor %1").arg(i), 40.0 + i * 2, QStringLiteral("°C"),
                                     SystemReport::ThermalInfo::Sensor::SensorType::temperature});
    SystemReportPDFGenerator g;
    QTemporaryDir dir;
    ASSERT_TRUE(g.writePDF(r, dir.filePath(QStringLiteral("r.pdf"))).ok);
    // Taken off because the number stands one past the last page once the document is written.
    const qint64 pagesWritten = g.pageNumber() - 1;
    QProcess p;
    // At 20 dots per inch, 8.5 by 11 inches give 170 by 220 pixels. The last argument is a prefix
    // for the image names, which lets the filter below tell them from r.pdf.
    p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), dir.filePath(QStringLiteral("r.pdf")),
                       dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pngs.size(), pagesWritten);
    for (const QString& name : pngs) {
        const QImage image(dir.filePath(name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(170, 220)) << "US Letter at 20 dpi";
        // One pixel with a grey value under 200 is enough, and the search stops there. A page
        // without one counts as blank, as after a page break that nothing follows.
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qGray(image.pixel(x, y)) < 200;
        EXPECT_TRUE(inked) << name.toStdString();
    }
}
