#pragma once
// The maker library's own preconfigured formatters, an e-mail address test and unique names.
#include "tolvane/Formatters.h"

#include <QString>
#include <QStringList>


namespace tolvane {

namespace formatters {
const DateFormatter& timeAndDay();                 // "yyyy-MM-dd HH:mm"
const DateComponentsFormatter& daysHoursMinutes(); // day, hour, minute; full
const NumberFormatter& decimalFraction();          // decimal, at most 1 fraction digit
const NumberFormatter& percentage();               // percent, at most 1 fraction digit
const NumberFormatter& roundedPercentage();        // percent, no fraction digits
const NumberFormatter& unitToRoundedPercent();     // no style, multiplier 100, reads 0…1, no fraction digits
const NumberFormatter& roundedRawPercentage();     // percent without a symbol, no fraction digits
const NumberFormatter& uInt8();                    // no style, no fraction digits, reads 0…255
const NumberFormatter& integer();                  // no fraction digits
const MeasurementFormatter& standard();
const ByteCountFormatter& memoryBytes();
const ByteCountFormatter& fileBytes();
} // namespace formatters

// True when the whole text is an e-mail address: ^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,64}$
bool isEmailAddress(const QString& text);

// The text itself when the list does not hold it, else the text, the separator and the first n ≥ 1 that
// makes a name not in the list.
QString avoidingCollisionsByAppendingNumber(const QString& text, const QStringList& existing, const QString& separator);

} // namespace tolvane
