#pragma once
// What each kind shows, as a list of drawable items built from the widget and the live data. Building is pure:
// entries the data does not hold are skipped, values without text read "-" where the kind asks for it, and
// nothing depends on how the items are painted (WidgetPainter.h).
#include "mavrel/monitor/data/WidgetDataProvider.h"

#include <QColor>
#include <QImage>
#include <QUrl>

namespace mavrel {

struct WidgetItem {
    enum class Type : uint8_t {
        chart,         // panel bar chart of a history (`history`)
        bar,           // titled bar: title, fraction, value text
        largeBar,      // large bar with corner texts
        valueRow,      // title and value side by side
        gradientBar,   // segmented colour scale with the value placed on it (`number`, one segment per 10)
        largeValue,    // title, subtitle and corner texts with a symbol
        header,        // a title with a symbol at the trailing edge
        shortcuts,     // a row of application icons
        text,          // a plain message
        statusChart,   // small chart of a history
        statusBars,    // small bar chart, one bar per value (`bars`)
        statusIndicator,
        statusLabel,
        statusIcon,
        missingData,   // "Missing data", shown in preview for a widget without data
    };
    Type type = Type::text;
    QString title;
    std::optional<QString> value;
    std::optional<QString> topRight, bottomLeft, bottomRight, subtitle, symbol, topRightSymbol;
    std::optional<float> fraction;
    std::optional<double> number;
    std::optional<QImage> icon;
    std::vector<float> history;
    std::vector<WidgetValueReading> readings;                     // panel chart
    std::shared_ptr<WidgetValueData> entry;                       // status chart, which follows its entry
    std::shared_ptr<TimestampedObservableArray<WidgetValueData>> list; // status bar chart
    std::vector<std::optional<float>> bars;
    // Gradient of a bar (two stops), or the segments of a colour scale.
    std::vector<QColor> colors;
    std::vector<QUrl> shortcuts;
    bool showValue = true;
    bool center = false;
    int indent = 0; // nesting level of a volume row
};

struct WidgetItemsOptions {
    bool preview = false;
    bool dark = false;
};

// The kind's items for the widget's context; empty when it shows nothing.
std::vector<WidgetItem> widgetItems(const BaseWidget& widget, const WidgetDataProvider& data, WidgetItemsOptions options = {});

// The eleven colours of the temperature scale, coldest first.
std::vector<QColor> temperatureColors(bool dark);
// The two-stop gradients of the battery bars; none without a fraction.
std::vector<QColor> chargeGradient(std::optional<float> fraction, bool dark);
std::vector<QColor> healthGradient(std::optional<float> fraction, bool dark);

} // namespace mavrel
