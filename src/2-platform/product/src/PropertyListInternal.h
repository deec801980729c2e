#pragma once
// The readers and the writer behind mavrel::PropertyList.
#include "mavrel/PropertyList.h"

namespace mavrel::PropertyList::detail {

PlistValue parseBinary(const QByteArray& bytes);
PlistValue parseXml(const QByteArray& bytes);
PlistValue parseOpenStep(const QByteArray& bytes);

[[noreturn]] inline void malformed(const QString& why)
{
    throw PropertyListError(PropertyListError::Kind::malformed, why);
}

} // namespace mavrel::PropertyList::detail
