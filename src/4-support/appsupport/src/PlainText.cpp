#include "mavrel/support/PlainText.h"

namespace mavrel {

QString plainToolTip(const QString& text)
{
    // Marked up as rich text on purpose, so the escaped entities show as the characters they stand for.
    return text.isEmpty() ? QString() : QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace mavrel
