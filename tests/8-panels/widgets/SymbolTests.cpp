// Every symbol name the program asks for has a glyph of the open icon set: an unmapped name draws nothing.
#include "mavrel/monitor/panels/PanelItem.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/viewkit/Painting.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mavrel;

namespace {

// Symbol names written in the source: the string literals on lines that speak of a symbol, and every literal
// inside a function whose name speaks of one (such as the interface symbol switch).
std::map<QString, QString> symbolLiteralsInTheSource()
{
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    static const QRegularExpression symbolFunction(QStringLiteral("^[A-Za-z].*[Ss]ymbol[A-Za-z]*\\([^;]*$"));
    std::map<QString, QString> found; // name → where
    QDirIterator files(QStringLiteral(MAVREL_FIXTURES_DIR "/../../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inSymbolFunction = false;
        int lineNumber = 0;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            ++lineNumber;
            if (symbolFunction.match(line).hasMatch())
                inSymbolFunction = true;
            const bool speaksOfSymbol = line.contains(QLatin1String("ymbol")) && !line.trimmed().startsWith(QLatin1String("//"));
            if (inSymbolFunction || speaksOfSymbol) {
                auto it = literal.globalMatch(line);
                while (it.hasNext())
                    found.emplace(it.next().captured(1), path.section(QLatin1Char('/'), -2) + QLatin1Char(':') + QString::number(lineNumber));
            }
            if (line == QLatin1String("}"))
                inSymbolFunction = false;
        }
    }
    return found;
}

} // namespace

TEST(Symbols, EveryNameTheProgramAsksForHasAGlyph)
{
    std::map<QString, QString> names = symbolLiteralsInTheSource();
    // A scan that finds nothing would pass whatever the mapping: the widget kinds' own names must be among them.
    ASSERT_GT(names.size(), 20u);
    ASSERT_TRUE(names.count(QStringLiteral("squareshape.dashed.squareshape")));
    // The vocabulary tables, through the functions the views call.
    for (WidgetKind k : widgetKind::allCases())
        names.emplace(widgetKind::symbol(k), QStringLiteral("widgetKind::symbol"));
    for (WidgetStatistic s : widgetStatistic::allCases())
        if (const auto symbol = widgetStatistic::symbol(s))
            names.emplace(*symbol, QStringLiteral("widgetStatistic::symbol"));
    for (PanelItemKind k : panelItemKind::allCases())
        names.emplace(panelItemKind::symbol(k), QStringLiteral("panelItemKind::symbol"));
    using P = ProcessUsageWidget::Kind;
    for (P kind : {P::cpu, P::ram, P::realRam, P::energy})
        if (const auto symbol = ProcessUsageWidget(kind).symbol())
            names.emplace(*symbol, QStringLiteral("ProcessUsageWidget::symbol"));
    // Literals of those lines that are not symbol names: keys and identifiers that sit beside a symbol.
    const std::set<QString> notSymbols{QStringLiteral("symbol"), QStringLiteral("symbols")};
    for (const auto& [name, where] : names) {
        if (notSymbols.count(name))
            continue;
        EXPECT_TRUE(viewkit::hasSymbol(name)) << name.toStdString() << " (" << where.toStdString() << ") has no glyph in symbols.tsv";
    }
}
