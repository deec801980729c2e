#include "mavrel/platform/graphics/Edid.h"

#include <QStringList>

#include <algorithm>

namespace mavrel::platform::graphics {

namespace {

constexpr unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int descriptorOffset = 54;
constexpr int descriptorSize = 18;

bool checksumOk(const unsigned char* block)
{
    unsigned sum = 0;
    for (int i = 0; i < Edid::blockSize; ++i)
        sum += block[i];
    return (sum & 0xFF) == 0;
}

// Descriptor text: up to 13 bytes, ended by a line feed, padded with blanks. Only printable ASCII is text;
// anything else leaves the whole text out (`unprintable` says so). A blank text is no text.
std::optional<QString> descriptorText(const unsigned char* d, bool& unprintable)
{
    unprintable = false;
    QString out;
    for (int i = 5; i < descriptorSize; ++i) {
        const unsigned char c = d[i];
        if (c == 0x0A)
            break;
        if (c < 0x20 || c > 0x7E) {
            unprintable = true;
            return std::nullopt;
        }
        out.append(QLatin1Char(char(c)));
    }
    out = out.trimmed();
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

EdidTiming detailedTiming(const unsigned char* d)
{
    EdidTiming t;
    const unsigned clock10kHz = unsigned(d[0]) | (unsigned(d[1]) << 8);
    t.width = int(d[2] | ((d[4] & 0xF0) << 4));
    const int hBlank = int(d[3] | ((d[4] & 0x0F) << 8));
    const int fieldLines = int(d[5] | ((d[7] & 0xF0) << 4));
    const int vBlank = int(d[6] | ((d[7] & 0x0F) << 8));
    t.widthMM = int(d[12] | ((d[14] & 0xF0) << 4));
    t.heightMM = int(d[13] | ((d[14] & 0x0F) << 8));
    t.interlaced = (d[17] & 0x80) != 0;
    // An interlaced timing gives the active lines and blanking of one field. The frame has both fields and a
    // half line more of each blanking: 1080i is 2 × (540 + 22) + 1 = 1125 lines, two fields per frame.
    t.height = t.interlaced ? 2 * fieldLines : fieldLines;
    const double frameLines = t.interlaced ? 2.0 * (fieldLines + vBlank) + 1.0 : double(fieldLines + vBlank);
    const double total = double(t.width + hBlank) * frameLines;
    if (total > 0 && clock10kHz > 0)
        t.refreshRate = double(clock10kHz) * 10000.0 / total * (t.interlaced ? 2.0 : 1.0);
    return t;
}

// The vendor and product section (bytes 8 to 22): maker, product, serial, date, version and size.
void readEdidProduct(const unsigned char* b, Edid& edid)
{
    edid.manufacturerCode = quint16((b[8] << 8) | b[9]);
    bool lettersOk = true;
    for (int shift : {10, 5, 0}) {
        const int v = (edid.manufacturerCode >> shift) & 0x1F;
        if (v < 1 || v > 26)
            lettersOk = false;
        else
            edid.manufacturerId.append(QLatin1Char(char('A' + v - 1)));
    }
    if (!lettersOk) {
        edid.manufacturerId.clear();
        edid.problems << QStringLiteral("manufacturer id is not three letters");
    }
    edid.productCode = quint16(b[10] | (b[11] << 8));
    edid.serialNumber = quint32(b[12]) | (quint32(b[13]) << 8) | (quint32(b[14]) << 16) | (quint32(b[15]) << 24);
    const int week = b[16];
    if (week == 0xFF) {
        edid.isModelYear = true;
    } else if (week >= 1 && week <= 54) {
        edid.week = week;
    }
    edid.year = 1990 + int(b[17]);
    edid.version = b[18];
    edid.revision = b[19];
    // From EDID 1.4 one size byte of 0 makes the other an aspect ratio ((n + 99) ÷ 100, landscape in byte 21,
    // portrait in byte 22), not a size; before 1.4 such bytes are just an unknown size.
    const bool ratioBytes = (b[21] == 0) != (b[22] == 0);
    if (!ratioBytes) {
        edid.widthCm = b[21];
        edid.heightCm = b[22];
    } else if (edid.version == 1 && edid.revision >= 4) {
        edid.aspectRatio = b[21] != 0 ? (b[21] + 99) / 100.0 : 100.0 / (b[22] + 99);
    }
}

// The four 18-byte descriptors: detailed timings, and the name, serial and free texts.
void readEdidDescriptors(const unsigned char* b, Edid& edid)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned char* d = b + descriptorOffset + i * descriptorSize;
        if (d[0] != 0 || d[1] != 0) {
            edid.detailedTimings.push_back(detailedTiming(d));
            continue;
        }
        std::optional<QString>* slot = nullptr;
        switch (d[3]) {
        case 0xFC: slot = &edid.productName; break;
        case 0xFF: slot = &edid.serialText; break;
        case 0xFE: slot = &edid.unspecifiedText; break;
        default: break;
        }
        if (!slot || *slot)
            continue;
        bool unprintable = false;
        if (auto text = descriptorText(d, unprintable))
            *slot = *text;
        else if (unprintable)
            edid.problems << QStringLiteral("descriptor 0x%1 holds no printable text").arg(d[3], 2, 16, QLatin1Char('0'));
    }
}

} // namespace

std::pair<int, int> Edid::physicalSizeMM() const
{
    if (!detailedTimings.empty() && detailedTimings.front().widthMM > 0 && detailedTimings.front().heightMM > 0)
        return {detailedTimings.front().widthMM, detailedTimings.front().heightMM};
    return {widthCm * 10, heightCm * 10};
}

QString describe(EdidError error)
{
    switch (error) {
    case EdidError::tooShort: return QStringLiteral("shorter than one block");
    case EdidError::badHeader: return QStringLiteral("no EDID header");
    case EdidError::badChecksum: return QStringLiteral("base block checksum does not match");
    case EdidError::truncated: return QStringLiteral("fewer bytes than its extension count announces");
    case EdidError::badExtensionChecksum: return QStringLiteral("an extension block checksum does not match");
    }
    return {};
}

EdidParseResult parseEdid(const QByteArray& bytes)
{
    EdidParseResult r;
    if (bytes.isEmpty())
        return r;
    if (bytes.size() < Edid::blockSize) {
        r.error = EdidError::tooShort;
        return r;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int i = 0; i < 8; ++i)
        if (b[i] != header[i]) {
            r.error = EdidError::badHeader;
            return r;
        }
    if (!checksumOk(b)) {
        r.error = EdidError::badChecksum;
        return r;
    }
    // The base block stands alone (its name, size and timings): a missing or damaged extension costs only the
    // extensions from there on.
    Edid edid;
    const int announced = b[126];
    const int present = int(std::min<qsizetype>(announced, bytes.size() / Edid::blockSize - 1));
    int extensions = 0;
    while (extensions < present && checksumOk(b + (extensions + 1) * Edid::blockSize))
        ++extensions;
    if (extensions < announced)
        edid.problems << QStringLiteral("extension block %1 of %2 left out: %3")
                             .arg(extensions + 1)
                             .arg(announced)
                             .arg(describe(extensions < present ? EdidError::badExtensionChecksum : EdidError::truncated));
    edid.extensionCount = extensions;
    readEdidProduct(b, edid);
    readEdidDescriptors(b, edid);
    r.edid = std::move(edid);
    return r;
}

} // namespace mavrel::platform::graphics
