#pragma once
#include <QLabel>
#include <QStringList>
#include <QTextLayout>

namespace mavrel::testing {

// The lines a word-wrapped label breaks its text into at its width (a label breaks at each newline too), each
// trimmed.
inline QStringList labelLines(const QLabel* label)
{
    const QString text = QString(label->text()).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace mavrel::testing
