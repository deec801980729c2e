#pragma once
// Writes a SystemReport as US Letter PDF pages: a title block, then one band and its rows per section. One
// generation at a time per writer (a lock serialises callers).
#include "mavrel/report/ReportCanvas.h"
#include "mavrel/report/SystemReport.h"

#include <QColor>

#include <functional>
#include <mutex>
#include <optional>

namespace mavrel::report {

struct PdfWriteResult {
    bool ok = false;
    QString error; // "Failed to generate PDF", or the file system's description
};

class SystemReportPDFGenerator {
public:
    // The canvas of one generation over its byte sink; the PDF backend unless a test gives another.
    using CanvasFactory = std::function<std::unique_ptr<ReportCanvas>(QByteArray* sink)>;

    SystemReportPDFGenerator();
    explicit SystemReportPDFGenerator(CanvasFactory factory);
    virtual ~SystemReportPDFGenerator() = default;

    static constexpr double pageWidth = 612;
    static constexpr double pageHeight = 792;
    static constexpr double margin = 50;
    static constexpr double lineHeight = 18;
    static constexpr double sectionSpacing = 25;
    // How far a section band and a sub-heading move the line down.
    static constexpr double sectionHeaderHeight = 40;
    static constexpr double subHeadingHeight = 20;
    // The room a storage device and a listed USB device ask for before they start.
    static constexpr double storageDeviceRoom = 150;
    static constexpr double usbDeviceRoom = 40;
    static QString errorDomain() { return QStringLiteral("SystemReportPDFGenerator"); }
    static QString generationFailedText() { return QStringLiteral("Failed to generate PDF"); }

    const QColor headerColor{QColor::fromRgbF(0.2f, 0.3f, 0.5f)};
    const QColor sectionColor{QColor::fromRgbF(0.3f, 0.4f, 0.6f)};
    const QColor labelColor{QColor::fromRgbF(0.4f, 0.4f, 0.4f)};
    const QColor valueColor{QColor::fromRgbF(0.1f, 0.1f, 0.1f)};
    const QColor separatorColor{QColor::fromRgbF(0.8f, 0.8f, 0.8f)};
    static QColor bandColor() { return QColor::fromRgbF(0.95f, 0.97f, 1.0f); }
    static QColor systemRed() { return QColor(255, 59, 48); }
    static QColor systemOrange() { return QColor(255, 149, 0); }
    static QColor systemYellow() { return QColor(204, 163, 0); }
    static QColor systemGreen() { return QColor(40, 167, 69); }

    // The document's bytes, or nothing when no document could be started.
    std::optional<QByteArray> generatePDF(const SystemReport& report);
    // Where a report goes: a folder of the program's own, or a destination the user chose (see
    // tolvane::files::writeUserDestination for the links that are then followed).
    enum class Destination { ownFolder, userChosen };
    // Generates and writes atomically to `path` (an existing file is replaced only by a complete document).
    PdfWriteResult writePDF(const SystemReport& report, const QString& path, Destination destination = Destination::ownFolder);

    // State of the generation under way (open for tests).
    double currentY() const { return currentY_; }
    qint64 pageNumber() const { return pageNumber_; }
    void setCurrentY(double y) { currentY_ = y; }
    // Draws the primitives on `canvas` outside a generation (tests).
    void attach(ReportCanvas* canvas) { canvas_ = canvas; }

    // Drawing primitives, used while a generation runs.
    void startNewPage();
    void ensureSpace(double needed);
    void drawText(const QString& text, double x, double y, const ReportFont& font, const QColor& color,
                  std::optional<double> maxWidth = std::nullopt);
    // A band stays on the page of what it heads: it asks for its own room and `firstBlock`, the room of the first
    // block under it (a row unless told).
    void drawSectionHeader(const QString& title, double firstBlock = lineHeight);
    void drawRow(const QString& label, const std::optional<QString>& value, double indent = 0);
    void drawSeparator();
    void drawHeader(const SystemReport& report);
    void drawIdentification(const SystemReport::MacIdentification& id);
    void drawProcessor(const SystemReport::ProcessorInfo& p);
    void drawBattery(const SystemReport::BatteryInfo& b);
    void drawMemory(const SystemReport::MemoryInfo& m);
    void drawStorage(const std::vector<SystemReport::StorageInfo::StorageDevice>& devices);
    void drawUsage(const SystemReport::SystemUsage& u);
    void drawThermal(const std::vector<SystemReport::ThermalInfo::Sensor>& sensors);
    void drawUSB(const SystemReport::USBInfo& usb);
    void drawNetwork(const SystemReport::NetworkInfo& n);
    void finishDocument() {}

    // Texts of the rows, open for tests.
    static QString uptimeText(double seconds);
    static QString powerOnText(qint64 hours);
    static QString generatedOnText(const QDateTime& at);
    static QString bootTimeText(const QDateTime& at);

private:
    void subHeading(const QString& text, double size);
    void statusLine(const QString& label, double labelX, const QString& value, double valueX, const QColor& color, bool bold);
    // Room for one line: a row never runs below the page's bottom limit.
    void ensureRow() { ensureSpace(lineHeight); }

    CanvasFactory factory_;
    std::mutex generation_;
    double currentY_ = 0;
    qint64 pageNumber_ = 1;
    ReportCanvas* canvas_ = nullptr;
};

} // namespace mavrel::report
