#pragma once
// Where the report PDF is drawn: PDF user space (points, origin at the bottom left, y upward). The PDF backend
// writes a document with QPdfWriter; the recording backend keeps every call for tests.
#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace mavrel::report {

struct ReportFont {
    enum class Weight { light, regular, medium, bold };
    double pointSize = 11;
    Weight weight = Weight::regular;
    bool operator==(const ReportFont&) const = default;
};

class ReportCanvas {
public:
    virtual ~ReportCanvas() = default;
    virtual void beginPage(double width, double height) = 0;
    virtual void endPage() = 0;
    virtual void fillRect(const QRectF& rect, const QColor& color) = 0;
    virtual void strokeLine(QPointF from, QPointF to, const QColor& color, double width) = 0;
    // Sets the text into the box from its top, wrapping at word boundaries, and draws only the lines that fit.
    virtual void drawText(const QString& text, const QRectF& box, const ReportFont& font, const QColor& color) = 0;
    // Completes the document; false when it could not be made.
    virtual bool finish() = 0;
};

// A PDF document of US Letter pages growing in `sink`; null when no document can be started.
std::unique_ptr<ReportCanvas> makePdfCanvas(QByteArray* sink);

class RecordingCanvas final : public ReportCanvas {
public:
    struct Op {
        enum class Kind { beginPage, endPage, fill, line, text } kind;
        QRectF rect;
        QString text;
        ReportFont font;
        QColor color;
        double lineWidth = 0;
    };
    void beginPage(double width, double height) override { ops->push_back({Op::Kind::beginPage, QRectF(0, 0, width, height), {}, {}, {}, 0}); }
    void endPage() override { ops->push_back({Op::Kind::endPage, {}, {}, {}, {}, 0}); }
    void fillRect(const QRectF& rect, const QColor& color) override { ops->push_back({Op::Kind::fill, rect, {}, {}, color, 0}); }
    void strokeLine(QPointF from, QPointF to, const QColor& color, double width) override
    {
        ops->push_back({Op::Kind::line, QRectF(from, to), {}, {}, color, width});
    }
    void drawText(const QString& text, const QRectF& box, const ReportFont& font, const QColor& color) override
    {
        ops->push_back({Op::Kind::text, box, text, font, color, 0});
    }
    bool finish() override { finished = true; return true; }

    // Shared, so a test keeps the record after the generation has released its canvas.
    std::shared_ptr<std::vector<Op>> ops = std::make_shared<std::vector<Op>>();
    bool finished = false;
};

} // namespace mavrel::report
