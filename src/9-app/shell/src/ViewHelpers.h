/*
 * Builds the labels the views share, with sectionHeader restyling what plainLabel returns.
 */
#pragma once
// Small helpers the shell's views share.
#include <QLabel>

namespace mavrel::shell::detail {

inline QLabel* plainLabel(const QString& text, QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    // QLabel's default guesses the format, so text that looks like markup would lose its tags.
    l->setTextFormat(Qt::PlainText);
    return l;
}

inline QLabel* sectionHeader(const QString& text, QWidget* parent = nullptr)
{
    auto* l = plainLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    // Relative to the label's own font: 10 pt becomes 9 pt.
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    l->setContentsMargins(10, 10, 0, 4);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

} // namespace mavrel::shell::detail
