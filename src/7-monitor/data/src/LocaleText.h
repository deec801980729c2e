#pragma once
// Texts whose words follow the current locale's rules (measurement units, written-out intervals), made by ICU.
#include <QString>

#include <optional>

namespace mavrel::localeText {

// "5.5 W", "1,200,000,000 Hz" in en_US: the value in its unit's short form.
std::optional<QString> watts(double value);
std::optional<QString> hertz(double value);
// "2 days, 3 hours, 5 minutes" in en_US: the non-zero amounts, written out; all zero gives "0 minutes".
std::optional<QString> daysHoursMinutes(qint64 days, qint64 hours, qint64 minutes);

} // namespace mavrel::localeText
