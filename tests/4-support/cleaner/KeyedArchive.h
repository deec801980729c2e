/*
 * Encodes each object of a binary property list as it is added and hands back its index, so a
 * container is made after the objects it refers to, and finishing comes last, adding header,
 * offset table and trailer. On top of that it builds an archive in the NSKeyedArchiver layout,
 * whose parts refer to one another by position in the $objects list, a numbering apart from the
 * file's own.
 */
#pragma once
// Writes small binary property lists (with references) and keyed archives for the mail accounts tests.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class BinaryPlistWriter {
public:
    int text(const QByteArray& ascii) { return add(marker(0x5, ascii.size()) + ascii); }
    // The value is a position in an archive's $objects list, not an index returned by this class.
    int uid(quint8 v) { return add(QByteArray(1, char(0x80)) + char(v)); }
    int integer(quint8 v) { return add(QByteArray(1, char(0x10)) + char(v)); }
    int array(const std::vector<int>& refs)
    {
        QByteArray b = marker(0xA, qsizetype(refs.size()));
        for (int r : refs)
            b += char(r);
        return add(b);
    }
    int dict(const std::vector<std::pair<int, int>>& entries)
    {
        // The count is of pairs, and the key references all come before the value references: {{1,
        // 2}, {3, 4}} gives D2 01 03 02 04.
        QByteArray b = marker(0xD, qsizetype(entries.size()));
        for (const auto& e : entries)
            b += char(e.first);
        for (const auto& e : entries)
            b += char(e.second);
        return add(b);
    }
    // The index the next object will get (for objects that refer to themselves).
    int nextIndex() const { return int(objects_.size()); }
    // One-byte references and two-byte offsets: up to 255 objects.
    QByteArray finish(int top) const
    {
        QByteArray out("bplist00");
        std::vector<int> offsets;
        for (const auto& o : objects_) {
            offsets.push_back(int(out.size()));
            out += o;
        }
        const int table = int(out.size());
        // High byte first: an offset of 300 becomes 01 2C, so each object must start below 65536.
        for (int off : offsets)
            out += char(off >> 8), out += char(off & 0xFF);
        // The trailer is 32 bytes: six zeros, the two sizes, then object count, top index and
        // table position in eight bytes each.
        QByteArray trailer(6, 0);
        trailer += char(2);
        trailer += char(1);
        trailer += be64(objects_.size()) + be64(quint64(top)) + be64(quint64(table));
        return out + trailer;
    }

private:
    static QByteArray marker(int type, qsizetype n) // counts up to 255
    {
        // Up to 14 the count fits the marker's low half; from 15 that half is F and an integer
        // follows: 24 characters of text give 5F 10 18.
        if (n < 15)
            return QByteArray(1, char((type << 4) | int(n)));
        return QByteArray(1, char((type << 4) | 0xF)) + char(0x10) + char(n);
    }
    static QByteArray be64(quint64 v)
    {
        QByteArray b(8, 0);
        for (int i = 7; i >= 0; --i, v >>= 8)
            b[i] = char(v & 0xFF);
        return b;
    }
    int add(const QByteArray& b)
    {
        objects_.push_back(b);
        return int(objects_.size() - 1);
    }
    std::vector<QByteArray> objects_;
};

// A keyed archive whose top-level object is an instance of `className` with the given keys (values are "1").
inline QByteArray keyedArchive(const QStringList& keys, const QByteArray& className = "NSMutableDictionary", bool asArray = false)
{
    BinaryPlistWriter w;
    // The archive's object list, as references into the file's own object table.
    std::vector<int> objects{w.text("$null")};
    // Position 0 is "$null" and 1 the root, so two keys take 2 and 3, their shared value 4 and the
    // class 5. The objects must be pushed in just this order.
    const quint8 firstKey = 2;
    std::vector<int> keyUids, valueUids;
    for (int i = 0; i < keys.size(); ++i)
        keyUids.push_back(w.uid(quint8(firstKey + i)));
    const quint8 value = quint8(firstKey + keys.size()), cls = quint8(value + 1);
    for (int i = 0; i < keys.size(); ++i)
        valueUids.push_back(w.uid(value));
    int root;
    if (asArray)
        root = w.dict({{w.text("NS.objects"), w.array(keyUids)}, {w.text("$class"), w.uid(cls)}});
    else
        root = w.dict({{w.text("NS.keys"), w.array(keyUids)}, {w.text("NS.objects"), w.array(valueUids)}, {w.text("$class"), w.uid(cls)}});
    objects.push_back(root);
    for (const QString& k : keys)
        objects.push_back(w.text(k.toLatin1()));
    objects.push_back(w.integer(1));
    objects.push_back(w.dict({{w.text("$classname"), w.text(className)}, {w.text("$classes"), w.array({w.text(className), w.text("NSObject")})}}));
    const int top = w.dict({{w.text("$archiver"), w.text("NSKeyedArchiver")},
                            {w.text("$top"), w.dict({{w.text("root"), w.uid(1)}})},
                            {w.text("$objects"), w.array(objects)}});
    return w.finish(top);
}
