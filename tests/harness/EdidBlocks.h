#pragma once
// Small EDIDs built byte by byte in a test: a base block with chosen sizes, timings and name, extension blocks,
// each block's checksum fixed when the bytes are taken.
#include <QByteArray>
#include <QString>

namespace edidtest {

struct DetailedTiming {
    int clock10kHz = 0;
    int hActive = 0, hBlank = 0;
    int vActive = 0, vBlank = 0; // one field's lines for an interlaced timing, as the block stores them
    int widthMM = 0, heightMM = 0;
    bool interlaced = false;
};

// CEA timings as EDIDs carry them.
inline DetailedTiming timing1080p60() { return {14850, 1920, 280, 1080, 45, 600, 340, false}; }
inline DetailedTiming timing1080p50() { return {14850, 1920, 720, 1080, 45, 600, 340, false}; }
inline DetailedTiming timing1080i60() { return {7425, 1920, 280, 540, 22, 600, 340, true}; }
inline DetailedTiming timing1080i50() { return {7425, 1920, 720, 540, 22, 600, 340, true}; }
inline DetailedTiming timing720p60() { return {7425, 1280, 370, 720, 30, 600, 340, false}; }

class Builder {
public:
    Builder()
    {
        base_ = QByteArray(128, '\0');
        const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        for (int i = 0; i < 8; ++i)
            base_[i] = char(header[i]);
        base_[8] = 0x10; // "DEL"
        base_[9] = char(0xAC);
        base_[10] = 0x01;
        base_[17] = 31; // 2021
        base_[18] = 1;
        base_[19] = 4; // EDID 1.4
        for (int slot = 0; slot < 4; ++slot)
            dummy(slot);
    }
    Builder& version(int major, int minor) { base_[18] = char(major); base_[19] = char(minor); return *this; }
    Builder& product(int code) { base_[10] = char(code & 0xFF); base_[11] = char(code >> 8); return *this; }
    Builder& serial(quint32 s)
    {
        for (int i = 0; i < 4; ++i)
            base_[12 + i] = char((s >> (8 * i)) & 0xFF);
        return *this;
    }
    // Bytes 21 and 22: centimetres, or (EDID 1.4, one of them 0) an aspect ratio.
    Builder& sizeBytes(int b21, int b22) { base_[21] = char(b21); base_[22] = char(b22); return *this; }
    Builder& timing(int slot, const DetailedTiming& t)
    {
        char* d = base_.data() + 54 + 18 * slot;
        d[0] = char(t.clock10kHz & 0xFF);
        d[1] = char(t.clock10kHz >> 8);
        d[2] = char(t.hActive & 0xFF);
        d[3] = char(t.hBlank & 0xFF);
        d[4] = char(((t.hActive >> 8) << 4) | (t.hBlank >> 8));
        d[5] = char(t.vActive & 0xFF);
        d[6] = char(t.vBlank & 0xFF);
        d[7] = char(((t.vActive >> 8) << 4) | (t.vBlank >> 8));
        for (int i = 8; i < 12; ++i)
            d[i] = 0;
        d[12] = char(t.widthMM & 0xFF);
        d[13] = char(t.heightMM & 0xFF);
        d[14] = char(((t.widthMM >> 8) << 4) | (t.heightMM >> 8));
        d[15] = d[16] = 0;
        d[17] = char(t.interlaced ? 0x98 : 0x18);
        return *this;
    }
    Builder& name(int slot, const QString& text)
    {
        char* d = base_.data() + 54 + 18 * slot;
        d[0] = d[1] = d[2] = d[4] = 0;
        d[3] = char(0xFC);
        const QByteArray latin = text.toLatin1().left(13);
        for (int i = 0; i < 13; ++i)
            d[5 + i] = i < latin.size() ? latin[i] : (i == latin.size() ? '\n' : ' ');
        return *this;
    }
    // Announces `count` extension blocks; `present` of them are appended (sound ones).
    Builder& extensions(int count, int present)
    {
        base_[126] = char(count);
        present_ = present;
        return *this;
    }
    QByteArray bytes() const
    {
        QByteArray out = withChecksum(base_);
        for (int i = 0; i < present_; ++i) {
            QByteArray ext(128, '\0');
            ext[0] = 0x02; // CEA-861
            ext[1] = 0x03;
            ext[2] = 4;
            out += withChecksum(ext);
        }
        return out;
    }

private:
    void dummy(int slot)
    {
        char* d = base_.data() + 54 + 18 * slot;
        d[3] = 0x10; // a dummy descriptor
    }
    static QByteArray withChecksum(QByteArray block)
    {
        unsigned sum = 0;
        for (int i = 0; i < 127; ++i)
            sum += static_cast<unsigned char>(block[i]);
        block[127] = char((256 - (sum & 0xFF)) & 0xFF);
        return block;
    }

    QByteArray base_;
    int present_ = 0;
};

} // namespace edidtest
