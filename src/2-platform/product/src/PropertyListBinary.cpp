// Binary property lists ("bplist00"). Our own reader: every offset and count is checked against the data,
// nesting is limited (which also ends reference cycles), and the number of values produced is capped, so that
// a small file of shared references cannot expand without bound. Values read from files of other users must
// never exhaust the stack or the memory of a privileged reader.
#include "PropertyListInternal.h"

#include <QtEndian>

#include <cstring>
#include <limits>
#include <unordered_map>

namespace mavrel::PropertyList::detail {

namespace {

constexpr quint64 maximumValues = 1'000'000;

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes) : d_(reinterpret_cast<const uchar*>(bytes.constData())), size_(static_cast<quint64>(bytes.size())) {}

    PlistValue document()
    {
        if (size_ < 8 + 32 || std::memcmp(d_, "bplist0", 7) != 0)
            fail(QStringLiteral("too short or not a binary property list"));
        const uchar* t = d_ + size_ - 32;
        offsetSize_ = t[6];
        refSize_ = t[7];
        count_ = qFromBigEndian<quint64>(t + 8);
        const quint64 top = qFromBigEndian<quint64>(t + 16);
        tableOffset_ = qFromBigEndian<quint64>(t + 24);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            fail(QStringLiteral("invalid trailer"));
        if (count_ == 0 || top >= count_ || tableOffset_ < 8 || tableOffset_ > size_ - 32)
            fail(QStringLiteral("invalid trailer"));
        if (count_ > (size_ - 32 - tableOffset_) / offsetSize_)
            fail(QStringLiteral("offset table out of bounds"));
        return object(top, 0);
    }

private:
    [[noreturn]] static void fail(const QString& why)
    {
        malformed(QStringLiteral("The data is not a valid binary property list: %1.").arg(why));
    }

    quint64 readSized(quint64 at, unsigned width) const
    {
        if (at > size_ || width > size_ - at)
            fail(QStringLiteral("read out of bounds"));
        quint64 v = 0;
        for (unsigned i = 0; i < width; ++i)
            v = (v << 8) | d_[at + i];
        return v;
    }

    quint64 offsetOf(quint64 ref) const
    {
        if (ref >= count_)
            fail(QStringLiteral("reference out of range"));
        const quint64 off = readSized(tableOffset_ + ref * offsetSize_, offsetSize_);
        if (off < 8 || off >= tableOffset_)
            fail(QStringLiteral("object offset out of bounds"));
        return off;
    }

    // The element count of a container or text: the low nibble, or an integer object after it.
    quint64 countAt(quint64& at, unsigned info) const
    {
        if (info != 0xF)
            return info;
        const quint64 marker = readSized(at, 1);
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            fail(QStringLiteral("invalid count"));
        const unsigned width = 1u << (marker & 0xF);
        const quint64 n = readSized(at + 1, width);
        at += 1 + width;
        return n;
    }

    void requireSpan(quint64 at, quint64 n, quint64 unit) const
    {
        if (unit != 0 && n > (size_ - at) / unit)
            fail(QStringLiteral("value out of bounds"));
    }

    PlistValue object(quint64 ref, int depth)
    {
        if (depth > maximumDepth)
            fail(QStringLiteral("nested too deeply"));
        if (++produced_ > maximumValues)
            fail(QStringLiteral("too many values"));
        if (auto cached = texts_.find(ref); cached != texts_.end())
            return cached->second; // shares the text's buffer
        quint64 at = offsetOf(ref);
        const unsigned marker = static_cast<unsigned>(readSized(at, 1));
        ++at;
        const unsigned type = marker >> 4, info = marker & 0xF;
        switch (type) {
        case 0x0:
            if (info == 0x8)
                return PlistValue(false);
            if (info == 0x9)
                return PlistValue(true);
            fail(QStringLiteral("unsupported simple value"));
        case 0x1: {
            if (info > 4)
                fail(QStringLiteral("invalid integer size"));
            const unsigned width = 1u << info;
            if (width <= 4)
                return PlistValue(PlistInteger::fromUnsigned(readSized(at, width)));
            if (width == 8)
                return PlistValue(PlistInteger::fromSigned(static_cast<qint64>(readSized(at, 8))));
            const quint64 high = readSized(at, 8), low = readSized(at + 8, 8);
            if (high == 0)
                return PlistValue(PlistInteger::fromUnsigned(low));
            if (high == ~quint64(0) && static_cast<qint64>(low) < 0)
                return PlistValue(PlistInteger::fromSigned(static_cast<qint64>(low)));
            fail(QStringLiteral("integer out of range"));
        }
        case 0x2: {
            if (info == 2) {
                const quint32 bits = static_cast<quint32>(readSized(at, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                return PlistValue(static_cast<double>(f));
            }
            if (info == 3) {
                const quint64 bits = readSized(at, 8);
                double v;
                std::memcpy(&v, &bits, 8);
                return PlistValue(v);
            }
            fail(QStringLiteral("invalid real size"));
        }
        case 0x3: {
            if (info != 3)
                fail(QStringLiteral("invalid date"));
            const quint64 bits = readSized(at, 8);
            double v;
            std::memcpy(&v, &bits, 8);
            return PlistValue(tolvane::Date{v});
        }
        case 0x4: {
            const quint64 n = countAt(at, info);
            requireSpan(at, n, 1);
            return remember(ref, PlistValue(QByteArray(reinterpret_cast<const char*>(d_ + at), static_cast<qsizetype>(n))));
        }
        case 0x5: {
            const quint64 n = countAt(at, info);
            requireSpan(at, n, 1);
            return remember(ref, PlistValue(QString::fromLatin1(reinterpret_cast<const char*>(d_ + at), static_cast<qsizetype>(n))));
        }
        case 0x6: {
            const quint64 n = countAt(at, info);
            requireSpan(at, n, 2);
            QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
            for (quint64 i = 0; i < n; ++i)
                s[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>((d_[at + 2 * i] << 8) | d_[at + 2 * i + 1]));
            return remember(ref, PlistValue(std::move(s)));
        }
        case 0x8:
            if (info > 7)
                fail(QStringLiteral("invalid reference size"));
            return PlistValue(PlistUid{readSized(at, info + 1)});
        case 0xA: {
            const quint64 n = countAt(at, info);
            requireSpan(at, n, refSize_);
            PlistValue::Array a;
            a.reserve(static_cast<std::size_t>(std::min<quint64>(n, 4096)));
            for (quint64 i = 0; i < n; ++i)
                a.push_back(object(readSized(at + i * refSize_, refSize_), depth + 1));
            return PlistValue(std::move(a));
        }
        case 0xD: {
            const quint64 n = countAt(at, info);
            requireSpan(at, n, 2 * static_cast<quint64>(refSize_));
            PlistDictionary dict;
            for (quint64 i = 0; i < n; ++i) {
                PlistValue key = object(readSized(at + i * refSize_, refSize_), depth + 1);
                if (!key.isString())
                    fail(QStringLiteral("dictionary key is not text"));
                dict.insert_or_assign(*key.string(), object(readSized(at + (n + i) * refSize_, refSize_), depth + 1));
            }
            return PlistValue(std::move(dict));
        }
        default:
            fail(QStringLiteral("unknown object type"));
        }
    }

    // Texts and data are read once per object, so a text referenced many times costs its bytes once.
    PlistValue remember(quint64 ref, PlistValue v)
    {
        texts_.emplace(ref, v);
        return v;
    }

    std::unordered_map<quint64, PlistValue> texts_;
    const uchar* d_;
    quint64 size_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    quint64 count_ = 0;
    quint64 tableOffset_ = 0;
    quint64 produced_ = 0;
};

} // namespace

PlistValue parseBinary(const QByteArray& bytes)
{
    BinaryReader reader(bytes);
    return reader.document();
}

} // namespace mavrel::PropertyList::detail
