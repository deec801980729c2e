/*
 * Renders a SystemReport as a PDF by drawing sections from top to bottom on a ReportCanvas, and
 * optionally writes the bytes to a path. The drawing helpers share a cursor, currentY_, which
 * starts near the top of a page and decreases, so y grows upward. They also share canvas_ and
 * pageNumber_, which generatePDF resets under a lock before the first page begins. Helpers reserve
 * room before drawing, so a page break happens between blocks and not inside one.
 */
#include "mavrel/report/SystemReportPDFGenerator.h"

#include "tolvane/AtomicFile.h"
#include "tolvane/Files.h"

#include <QFileInfo>
#include <QLocale>

namespace mavrel::report {

// Uses the standard PDF canvas; the other constructor accepts any factory that produces a
// ReportCanvas.
SystemReportPDFGenerator::SystemReportPDFGenerator() : SystemReportPDFGenerator(makePdfCanvas) {}

SystemReportPDFGenerator::SystemReportPDFGenerator(CanvasFactory factory) : factory_(std::move(factory)) {}

// Returns the finished document, or nothing when no canvas could be made or the canvas reports
// failure at the end. Optional sections are skipped whole, so no heading is drawn without content.
std::optional<QByteArray> SystemReportPDFGenerator::generatePDF(const SystemReport& report)
{
    // Cursor, page counter and canvas pointer are members, so two documents drawn at once would
    // mix their positions. The lock makes a second caller wait for the first.
    std::lock_guard lock(generation_);
    currentY_ = 0;
    pageNumber_ = 1;
    canvas_ = nullptr;
    // The factory receives a pointer to this buffer. It is declared before the canvas so that it
    // outlives it, since locals are destroyed in reverse order.
    QByteArray bytes;
    std::unique_ptr<ReportCanvas> canvas = factory_ ? factory_(&bytes) : nullptr;
    if (!canvas)
        return std::nullopt;
    canvas_ = canvas.get();
    startNewPage();
    drawHeader(report);
    drawIdentification(report.identification);
    drawProcessor(report.processor);
    if (report.battery)
        drawBattery(*report.battery);
    drawMemory(report.memory);
    drawStorage(report.storage.devices);
    drawUsage(report.usage);
    if (!report.thermal.sensors.empty())
        drawThermal(report.thermal.sensors);
    drawUSB(report.usb);
    // Only Wi-Fi and Bluetooth have rows here: without either, no heading stands over nothing.
    if (report.network.wifi || report.network.bluetooth)
        drawNetwork(report.network);
    // startNewPage closes only the page before the one it opens, so the last page has to be closed
    // here.
    canvas_->endPage();
    finishDocument();
    const bool ok = canvas_->finish();
    // The canvas is owned by this call, so the borrowed pointer is cleared before the object is
    // destroyed.
    canvas_ = nullptr;
    if (!ok)
        return std::nullopt;
    return bytes;
}

// The document is completed in memory first, so a failed generation returns before the destination
// is touched. A path the user chose is passed on as given; otherwise the path is made absolute and
// the file replaced atomically.
PdfWriteResult SystemReportPDFGenerator::writePDF(const SystemReport& report, const QString& path, Destination destination)
{
    const auto bytes = generatePDF(report);
    if (!bytes)
        return {false, generationFailedText()};
    const auto r = destination == Destination::userChosen ? tolvane::files::writeUserDestination(path, *bytes)
                                                          : tolvane::atomicfile::replace(QFileInfo(path).absoluteFilePath(), *bytes);
    if (!r.ok())
        return {false, r.message.isEmpty() ? QStringLiteral("The file could not be written.") : r.message};
    return {true, {}};
}

void SystemReportPDFGenerator::startNewPage()
{
    // The counter starts at 1 and is raised after each page begins, so it is 1 only on the first
    // call, when there is no open page to end.
    if (pageNumber_ > 1)
        canvas_->endPage();
    canvas_->beginPage(pageWidth, pageHeight);
    currentY_ = pageHeight - margin - 20;
    pageNumber_ += 1;
    canvas_->fillRect(QRectF(0, 0, pageWidth, pageHeight), Qt::white);
}

// Starts a new page if the block would reach below margin + 40. With the cursor at margin + 100, a
// block of 60 still fits and one of 61 moves to the next page. There is one break at most, so a
// block taller than a page is not split.
void SystemReportPDFGenerator::ensureSpace(double needed)
{
    if (margin + 40 > currentY_ - needed)
        startNewPage();
}

void SystemReportPDFGenerator::drawText(const QString& text, double x, double y, const ReportFont& font,
                                        const QColor& color, std::optional<double> maxWidth)
{
    // A value box ends at the right margin, so a long value loses whole words, never half a glyph at the paper's
    // edge.
    const double width = std::min(maxWidth.value_or(pageWidth - 2 * margin), pageWidth - margin - x);
    // The box reaches 5 units above y and 5 below the point size: 11 point text at y 700 occupies
    // 684 to 705. A start beyond the right margin gives a width of zero, not a negative one.
    canvas_->drawText(text, QRectF(x, y - font.pointSize - 5, std::max(0.0, width), font.pointSize + 10), font, color);
}

void SystemReportPDFGenerator::drawSectionHeader(const QString& title, double firstBlock)
{
    // Reserving the first block along with the heading keeps a heading from standing alone at the
    // foot of a page; at least 60 units are asked for.
    ensureSpace(std::max(60.0, sectionHeaderHeight + firstBlock));
    // The band is painted before the title, which it would otherwise cover, and extends 10 units
    // past the margins on both sides.
    canvas_->fillRect(QRectF(margin - 10, currentY_ - 30, pageWidth - 2 * margin + 20, 35), bandColor());
    drawText(title, margin, currentY_, {16, ReportFont::Weight::bold}, sectionColor);
    currentY_ -= sectionHeaderHeight;
}

// Draws nothing for an absent or empty value and leaves the cursor alone, so callers can pass
// optional fields directly without leaving gaps.
void SystemReportPDFGenerator::drawRow(const QString& label, const std::optional<QString>& value, double indent)
{
    if (!value || value->isEmpty())
        return;
    ensureRow();
    const double x = margin + indent;
    drawText(label + QLatin1Char(':'), x, currentY_, {11, ReportFont::Weight::regular}, labelColor);
    drawText(*value, x + 150, currentY_, {11, ReportFont::Weight::regular}, valueColor);
    currentY_ -= lineHeight;
}

void SystemReportPDFGenerator::drawSeparator()
{
    if (!canvas_)
        return;
    canvas_->strokeLine(QPointF(margin, currentY_), QPointF(pageWidth - margin, currentY_), separatorColor, 0.5);
    currentY_ -= 10;
}

// Adds seconds to the locale's short time format when it has none: "HH:mm" becomes "HH:mm:ss", and
// any AM/PM marker stays in place.
QString SystemReportPDFGenerator::generatedOnText(const QDateTime& at)
{
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(QLatin1String("ss")))
        time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return QStringLiteral("Generated on ") + locale.toString(at.date(), QLocale::LongFormat) + QStringLiteral(" at ")
        + locale.toString(at.time(), time);
}

// Shortens the locale's long date by dropping the weekday and abbreviating the month, so "dddd,
// MMMM d, yyyy" becomes "MMM d, yyyy". The order of the parts remains the locale's own.
QString SystemReportPDFGenerator::bootTimeText(const QDateTime& at)
{
    const QLocale locale;
    QString date = locale.dateFormat(QLocale::LongFormat);
    date.remove(QLatin1String("dddd, ")).remove(QLatin1String("dddd ")).replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return locale.toString(at.date(), date.trimmed()) + QLatin1Char(' ') + locale.toString(at.time(), QLocale::ShortFormat);
}

// Moves the cursor down 125 units in all, including the 10 taken by the separator. No space check
// is needed because it runs straight after the first page begins.
void SystemReportPDFGenerator::drawHeader(const SystemReport& report)
{
    drawText(QStringLiteral("MAVREL"), margin, currentY_, {32, ReportFont::Weight::light}, headerColor);
    currentY_ -= 35;
    drawText(QStringLiteral("System Diagnostic Report"), margin, currentY_, {20, ReportFont::Weight::medium}, headerColor);
    currentY_ -= 30;
    drawText(generatedOnText(report.metadata.generatedAt), margin, currentY_, {11, ReportFont::Weight::regular}, labelColor);
    currentY_ -= 35;
    drawSeparator();
    currentY_ -= 15;
}

void SystemReportPDFGenerator::subHeading(const QString& text, double size)
{
    // With its first row.
    ensureSpace(subHeadingHeight + lineHeight);
    drawText(text, margin, currentY_, {size, ReportFont::Weight::bold}, valueColor);
    currentY_ -= subHeadingHeight;
}

// Unlike drawRow, this takes both x positions and the value's colour from the caller, and it draws
// the line even when the value is empty.
void SystemReportPDFGenerator::statusLine(const QString& label, double labelX, const QString& value, double valueX,
                                          const QColor& color, bool bold)
{
    ensureRow();
    drawText(label, labelX, currentY_, {11, ReportFont::Weight::regular}, labelColor);
    drawText(value, valueX, currentY_, {11, bold ? ReportFont::Weight::bold : ReportFont::Weight::regular}, color);
    currentY_ -= lineHeight;
}

} // namespace mavrel::report
