#pragma once
// A bounds-checked reader of EDID blocks (the base block and its extensions). Every field comes from bytes
// whose offsets were checked against the length; texts are printable ASCII or left out.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mavrel::platform::graphics {

struct EdidTiming {
    int width = 0;
    int height = 0;                    // lines of the whole frame (an interlaced timing stores one field's)
    std::optional<double> refreshRate; // Hz (fields per second when interlaced: 1080i is 60); none without totals
    int widthMM = 0;
    int heightMM = 0;
    bool interlaced = false;
};

struct Edid {
    static constexpr int blockSize = 128;

    QString manufacturerId;       // three letters, "DEL"
    quint16 manufacturerCode = 0; // the same, as the 16-bit number the block stores (big-endian)
    quint16 productCode = 0;
    quint32 serialNumber = 0;     // 0 when the panel gives none
    std::optional<int> week;      // 1...54
    std::optional<int> year;      // manufacture year (or model year when the week byte is 0xFF)
    bool isModelYear = false;
    int version = 0;
    int revision = 0;
    int widthCm = 0;  // 0 when unknown, or when the bytes give an aspect ratio instead (EDID 1.4)
    int heightCm = 0;
    std::optional<double> aspectRatio; // width ÷ height, where EDID 1.4 gives a ratio in place of a size
    std::optional<QString> productName;     // display descriptor 0xFC
    std::optional<QString> serialText;      // display descriptor 0xFF
    std::optional<QString> unspecifiedText; // display descriptor 0xFE
    std::vector<EdidTiming> detailedTimings; // in block order; the first is the preferred timing
    int extensionCount = 0; // the extension blocks present and sound (fewer than announced when some are not)
    QStringList problems;   // parts left out (a descriptor with unprintable text, a missing extension ...)

    // Physical size in millimetres: the preferred timing's, else the block's centimetres.
    std::pair<int, int> physicalSizeMM() const;
};

enum class EdidError { tooShort, badHeader, badChecksum, truncated, badExtensionChecksum };
QString describe(EdidError error);

struct EdidParseResult {
    std::optional<Edid> edid;
    std::optional<EdidError> error;
};

// Parses the bytes of a connector's "edid" file. An empty input is "no EDID" (neither edid nor error). A sound
// base block is kept even when an announced extension is missing or damaged (that is listed in `problems`).
EdidParseResult parseEdid(const QByteArray& bytes);

} // namespace mavrel::platform::graphics
