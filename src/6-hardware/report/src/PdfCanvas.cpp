/*
 * Draws report pages into a byte array as a PDF, one unit being one point and y counted up from
 * the bottom edge. The first beginPage starts the painter, the drawing calls turn their
 * coordinates over for Qt's downward y axis, and finish closes the document. A painter that fails
 * to start turns drawing into a no-op and makes finish return false. The sink holds a complete
 * document only after finish.
 */
#include "mavrel/report/ReportCanvas.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

namespace mavrel::report {

namespace {

constexpr double letterWidth = 612;
constexpr double letterHeight = 792;

QFont reportQFont(const ReportFont& f)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(f.pointSize);
    switch (f.weight) {
    case ReportFont::Weight::light: font.setWeight(QFont::Light); break;
    case ReportFont::Weight::regular: font.setWeight(QFont::Normal); break;
    case ReportFont::Weight::medium: font.setWeight(QFont::Medium); break;
    case ReportFont::Weight::bold: font.setWeight(QFont::Bold); break;
    }
    return font;
}

class PdfCanvas final : public ReportCanvas {
public:
    explicit PdfCanvas(QByteArray* sink) : buffer_(sink)
    {
        buffer_.open(QIODevice::WriteOnly | QIODevice::Truncate);
        writer_ = std::make_unique<QPdfWriter>(&buffer_);
        // At 72 dots per inch a painter unit is one point, so with zero margins the 612 by 792
        // constants match the page exactly.
        writer_->setResolution(72);
        writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer_->setCreator(QStringLiteral("Mavrel"));
    }

    bool ready() const { return buffer_.isOpen(); }

    void beginPage(double, double) override
    {
        // Starting the painter already opens the first page; calling newPage for it too would put
        // a blank page in front.
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(writer_.get()))
                failed_ = true;
        } else {
            writer_->newPage();
        }
    }
    void endPage() override {}

    void fillRect(const QRectF& r, const QColor& color) override
    {
        if (!active())
            return;
        painter_->save();
        painter_->fillRect(flipped(r), color);
        painter_->restore();
    }

    void strokeLine(QPointF from, QPointF to, const QColor& color, double width) override
    {
        if (!active())
            return;
        painter_->save();
        QPen pen(color);
        pen.setWidthF(width);
        painter_->setPen(pen);
        painter_->drawLine(QPointF(from.x(), letterHeight - from.y()), QPointF(to.x(), letterHeight - to.y()));
        painter_->restore();
    }

    void drawText(const QString& text, const QRectF& box, const ReportFont& f, const QColor& color) override
    {
        if (!active() || text.isEmpty())
            return;
        const QRectF target = flipped(box);
        const QFont font = reportQFont(f);
        // Measured against the writer, not the screen, so that line breaks match the PDF's
        // resolution.
        QTextLayout layout(text, font, writer_.get());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        int fitting = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(target.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
            // The test runs before the count, so an overflowing line is not drawn: with 14-point
            // lines in an 18-point box, y reaches 14, then 28, and one line remains.
            if (y > target.height())
                break; // lines that do not fit in the box are dropped
            ++fitting;
        }
        layout.endLayout();
        painter_->save();
        painter_->setPen(color);
        for (int i = 0; i < fitting; ++i)
            layout.lineAt(i).draw(painter_.get(), target.topLeft());
        painter_->restore();
    }

    bool finish() override
    {
        if (!painter_)
            return false;
        // The painter must end before the writer goes, and the writer before its buffer closes.
        // Without any page, or on a second call, the result is false.
        const bool ok = painter_->end() && !failed_;
        painter_.reset();
        writer_.reset();
        buffer_.close();
        return ok;
    }

private:
    bool active() const { return painter_ && painter_->isActive(); }
    // A box at y 700 with height 18 gets its top edge at 792 - 700 - 18 = 74.
    static QRectF flipped(const QRectF& r) { return QRectF(r.x(), letterHeight - r.y() - r.height(), r.width(), r.height()); }

    // Declared first so that it is destroyed last, after the writer and painter that use it. The
    // sink must outlive it.
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<ReportCanvas> makePdfCanvas(QByteArray* sink)
{
    if (!sink)
        return nullptr;
    auto canvas = std::make_unique<PdfCanvas>(sink);
    if (!canvas->ready())
        return nullptr;
    return canvas;
}

} // namespace mavrel::report
