/*
 * Checks reading and writing of property lists in their XML, binary and text forms, their
 * conversion to and from JSON, and the switching of launchd job files that builds on them. Parsing
 * detects the form by itself and reports it through an optional argument, while writing produces
 * XML. libplist serves as a second implementation that supplies binary input and reads the XML
 * output. Where libplist would not produce a wanted layout, helpers put the binary bytes together
 * by hand. The file tests cover links, pipes, oversized files and failed saves, where the old
 * content must survive.
 */
#include "mavrel/Launchd.h"
#include "mavrel/PropertyList.h"
#include "../../1-foundation/tolvane/FileSwapRace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

#include <plist/plist.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The ASSERT macros return from this helper, not from the test that called it, so after a failed
// write the test is marked as failed but runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray xmlDocument(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// A binary property list built by libplist, the other writer of the format.
QByteArray binaryOf(plist_t root)
{
    // Takes over root and frees it, so the caller must not use the node afterwards. libplist
    // allocates the output buffer with malloc, and the QByteArray holds its own copy before that
    // buffer is freed.
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    QByteArray out(bin, static_cast<qsizetype>(length));
    std::free(bin);
    plist_free(root);
    return out;
}

} // namespace

TEST(PropertyListParse, XmlReadsEveryValueKind)
{
    const QByteArray xml = xmlDocument(R"(<dict>
  <key>s</key><string>a &amp; b &lt;c&gt;</string>
  <key>neg</key><integer>-5</integer>
  <key>big</key><integer>18446744073709551615</integer>
  <key>r</key><real>0.1</real>
  <key>t</key><true/>
  <key>f</key><false/>
  <key>d</key><date>2001-01-01T00:01:40Z</date>
  <key>bytes</key><data>
    AAEC
    /w==
  </data>
  <key>a</key><array><integer>1</integer><string>x</string><dict/></array>
</dict>)");
    PropertyList::Format format{};
    const PlistValue v = PropertyList::parse(xml, &format);
    EXPECT_EQ(format, PropertyList::Format::xml);
    ASSERT_TRUE(v.isDictionary());
    EXPECT_EQ(v.find("s")->string(), QStringLiteral("a & b <c>"));
    EXPECT_EQ(v.find("neg")->integer()->toInt64(), -5);
    // An integer is held with its sign and range, and each accessor gives nothing when the value
    // does not fit its type: -5 has no unsigned form, and 18446744073709551615 has no signed one.
    EXPECT_FALSE(v.find("neg")->integer()->toUInt64());
    EXPECT_FALSE(v.find("big")->integer()->toInt64());
    EXPECT_DOUBLE_EQ(*v.find("r")->real(), 0.1);
    EXPECT_EQ(v.find("t")->boolean(), true);
    EXPECT_EQ(v.find("f")->boolean(), false);
    // Dates count from the start of 2001, so one minute and forty seconds into that year is 100.
    EXPECT_DOUBLE_EQ(v.find("d")->date()->timeIntervalSinceReferenceDate, 100.0);
    // The line breaks and indentation inside the data element are skipped: AAEC gives 00 01 02 and
    // /w== gives FF. The length is passed because the first byte is zero and would end a C string.
    EXPECT_EQ(v.find("bytes")->data(), QByteArray("\x00\x01\x02\xff", 4));
    const auto* a = v.find("a")->array();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 3u);
    EXPECT_EQ((*a)[1].string(), QStringLiteral("x"));
    EXPECT_TRUE((*a)[2].isDictionary());
}

TEST(PropertyListParse, XmlWriterRoundTripsExactValues)
{
    PlistDictionary d;
    d["neg"] = PlistValue(qint64(-7));
    d["max"] = PlistValue(quint64(18446744073709551615ULL));
    d["min"] = PlistValue(std::numeric_limits<qint64>::min());
    // One third has no finite decimal form. It must be written with enough digits to read back as
    // the very same double, since the whole dictionary is compared for equality below.
    d["third"] = PlistValue(1.0 / 3.0);
    // A conforming XML reader turns a bare CR LF into LF, so the carriage return has to be written
    // in an escaped form to survive.
    d["text"] = PlistValue(QStringLiteral("tab\there & <there> \"q\" ünï 😀\r\n"));
    d["when"] = PlistValue(tolvane::Date{599627045});
    d["blob"] = PlistValue(QByteArray("\x00\xfe", 2));
    d["empty"] = PlistValue(PlistValue::Array{});
    d["nested"] = PlistValue(PlistDictionary{{"k", PlistValue(PlistValue::Array{PlistValue(true), PlistValue(false)})}});
    // Infinity equals itself, so the comparison of the whole dictionary holds with it included.
    d["nan"] = PlistValue(std::numeric_limits<double>::infinity());
    const QByteArray xml = PropertyList::serializeXml(PlistValue(d));
    EXPECT_TRUE(xml.contains("<integer>18446744073709551615</integer>"));
    EXPECT_TRUE(xml.contains("<integer>-7</integer>"));
    EXPECT_TRUE(xml.contains("<date>2020-01-02T03:04:05Z</date>"));
    EXPECT_EQ(PropertyList::parse(xml), PlistValue(d));

    // libplist, an independent reader, sees the same document.
    plist_t p = nullptr;
    // Reading back with our own parser could hide an error made the same way in writer and reader,
    // so another implementation has to agree on the text with the most escapes.
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &p);
    ASSERT_NE(p, nullptr);
    char* s = nullptr;
    // The getter returns a copy that the caller must free, separately from the tree.
    plist_get_string_val(plist_dict_get_item(p, "text"), &s);
    EXPECT_EQ(QString::fromUtf8(s), d["text"].string());
    std::free(s);
    plist_free(p);
}

TEST(PropertyListParse, WriterRefusesTextXmlCannotCarry)
{
    // Lone surrogates (high, low, high at the end) have no UTF-8 form: refused, never written as U+FFFD.
    for (const QString& bad : {QStringLiteral("bell\a"), QString(QChar(0)), QString(QChar(0xFFFE)), QStringLiteral("a") + QChar(0xD800) + "b",
                               QString(QChar(0xDC00)), QStringLiteral("end") + QChar(0xD83D)}) {
        PlistDictionary d{{"k", PlistValue(bad)}};
        // The exception is caught by hand because its kind matters too: the value cannot be
        // represented, which is different from malformed input.
        try {
            PropertyList::serializeXml(PlistValue(d));
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const PropertyListError& e) {
            EXPECT_EQ(e.kind(), PropertyListError::Kind::notRepresentable);
        }
        // Dictionary keys pass through the same rule as values.
        PlistDictionary badKey{{bad, PlistValue(1)}};
        EXPECT_THROW(PropertyList::serializeXml(PlistValue(badKey)), PropertyListError);
    }
}

TEST(PropertyListParse, BinaryKeepsSignAndLargeUnsigned)
{
    plist_t root = plist_new_dict();
    // The function takes an unsigned number, so -42 goes in as its 64-bit two's-complement pattern
    // and has to come back with its sign.
    plist_dict_set_item(root, "neg", plist_new_uint(static_cast<uint64_t>(-42)));
    plist_dict_set_item(root, "n", plist_new_uint(300));
    plist_dict_set_item(root, "s", plist_new_string("héllo"));
    plist_dict_set_item(root, "b", plist_new_bool(1));
    plist_dict_set_item(root, "r", plist_new_real(2.5));
    plist_dict_set_item(root, "d", plist_new_data("\x01\x02", 2));
    // The arguments are seconds since 2001 and microseconds, so 100 and 500000 become 100.5.
    plist_dict_set_item(root, "when", plist_new_date(100, 500000));
    plist_t arr = plist_new_array();
    plist_array_append_item(arr, plist_new_string("x"));
    // The dictionary takes over the array, which is then freed together with the root in binaryOf.
    plist_dict_set_item(root, "a", arr);
    PropertyList::Format format{};
    const PlistValue v = PropertyList::parse(binaryOf(root), &format);
    EXPECT_EQ(format, PropertyList::Format::binary);
    EXPECT_EQ(v.find("neg")->integer()->toInt64(), -42);
    EXPECT_EQ(v.find("n")->integer()->toInt64(), 300);
    EXPECT_EQ(v.find("s")->string(), QStringLiteral("héllo"));
    EXPECT_EQ(v.find("b")->boolean(), true);
    EXPECT_EQ(v.find("r")->real(), 2.5);
    EXPECT_EQ(v.find("d")->data(), QByteArray("\x01\x02"));
    EXPECT_DOUBLE_EQ(v.find("when")->date()->timeIntervalSinceReferenceDate, 100.5);
    EXPECT_EQ(v.find("a")->array()->at(0).string(), QStringLiteral("x"));
}

TEST(PropertyListParse, ReferencesAreKeptApartFromIntegersInBothForms)
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "small", plist_new_uid(7));
    // 7 fits in one byte and 0x12345678 needs four, so two widths of reference are read.
    plist_dict_set_item(root, "wide", plist_new_uid(0x12345678ULL));
    plist_dict_set_item(root, "number", plist_new_uint(7));
    const PlistValue v = PropertyList::parse(binaryOf(root));
    ASSERT_TRUE(v.find("small")->isUid());
    EXPECT_EQ(v.find("small")->uid(), 7u);
    EXPECT_EQ(v.find("wide")->uid(), 0x12345678ULL);
    // The two kinds do not convert into each other: a reference is no integer, and the plain
    // number 7 is no reference.
    EXPECT_FALSE(v.find("small")->integer());
    EXPECT_FALSE(v.find("number")->uid());
    // The XML form writes a reference as a one-key dictionary and reads that back as a reference.
    const QByteArray xml = PropertyList::serializeXml(v);
    EXPECT_TRUE(xml.contains("<key>CF$UID</key>"));
    // Comparing the whole value shows that "number" comes back as an integer while "small" and
    // "wide" come back as references.
    EXPECT_EQ(PropertyList::parse(xml), v);
    // A dictionary with more keys, or a negative value, stays a dictionary.
    EXPECT_TRUE(PropertyList::parse(xmlDocument("<dict><key>CF$UID</key><integer>-1</integer></dict>")).isDictionary());
    EXPECT_TRUE(PropertyList::parse(xmlDocument("<dict><key>CF$UID</key><integer>1</integer><key>x</key><true/></dict>")).isDictionary());
    // JSON has no reference type either, so it gets the same one-key dictionary as the XML form.
    tolvane::Json j = v;
    EXPECT_EQ(j["small"]["CF$UID"], 7);
    // A reference wider than eight bytes is refused: "bplist00", one 0x8F object, table, trailer.
    QByteArray bin("bplist00");
    // The low half of the marker holds the number of bytes less one, so 0x8F announces 16.
    bin += char(0x8F);
    bin += QByteArray(16, 1);
    // The offset table has one entry of one byte, pointing at the object right after the 8-byte
    // header. The table itself starts at 8 + 1 + 16 = 25, the last byte of the trailer.
    bin += char(8);
    QByteArray trailer(6, 0);
    // The trailer is 32 bytes: six unused, the offset size, the reference size, then three 8-byte
    // big-endian numbers for the object count (1), the root index (0) and the table position (25).
    trailer += char(1), trailer += char(1);
    trailer += QByteArray(7, 0) + char(1) + QByteArray(8, 0) + QByteArray(7, 0) + char(25);
    EXPECT_THROW(PropertyList::parse(bin + trailer), PropertyListError);
}

TEST(PropertyListParse, BinaryTextWithANulByteIsRead)
{
    // Header, the ASCII string "a\0b", a one-entry offset table, and the trailer.
    QByteArray bytes("bplist00", 8);
    // 0x53 marks an ASCII text of three characters. The object fills bytes 8 to 11, which puts the
    // offset table at 12.
    bytes.append(QByteArray("\x53\x61\x00\x62", 4));
    bytes.append('\x08');
    QByteArray trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = 1; // one object
    trailer[31] = 12; // offset table at byte 12
    bytes.append(trailer);
    const PlistValue v = PropertyList::parse(bytes);
    // The length is given because the text would otherwise end at the NUL and compare as just "a".
    EXPECT_EQ(v.string(), QString::fromUtf8("a\0b", 3));
    // Such a text has no XML form, so it cannot be written back.
    EXPECT_THROW(PropertyList::serializeXml(PlistValue(PlistDictionary{{"k", v}})), PropertyListError);
}

namespace {
// A binary property list from raw objects (object 0 is the root), with 4-byte offsets and references.
QByteArray binaryFromObjects(const std::vector<QByteArray>& objects)
{
    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    for (const QByteArray& o : objects) {
        // The offset is noted before the object is added, so the first one is 8, right behind the
        // header.
        offsets.push_back(static_cast<quint32>(out.size()));
        out += o;
    }
    const quint64 table = static_cast<quint64>(out.size());
    for (quint32 off : offsets) {
        // Numbers in the binary form are big-endian, so they are swapped on a little-endian
        // machine before their bytes are copied.
        const quint32 be = qToBigEndian(off);
        out.append(reinterpret_cast<const char*>(&be), 4);
    }
    QByteArray trailer(32, '\0');
    // Four bytes per offset and per reference must match what the loop above and ref() write. If
    // one changes, the other has to follow.
    trailer[6] = 4;
    trailer[7] = 4;
    const quint64 count = qToBigEndian<quint64>(objects.size()), tableBe = qToBigEndian(table);
    // Bytes 16 to 23 hold the index of the root and stay zero, which is why object 0 is the root.
    std::memcpy(trailer.data() + 8, &count, 8);
    std::memcpy(trailer.data() + 24, &tableBe, 8);
    return out + trailer;
}
// The index of another object as containers store it: four bytes, big-endian, as the reference
// size in binaryFromObjects states.
QByteArray ref(quint32 r)
{
    const quint32 be = qToBigEndian(r);
    return QByteArray(reinterpret_cast<const char*>(&be), 4);
}
} // namespace

TEST(PropertyListParse, HostileBinaryStructuresFailCleanly)
{
    // Nesting far beyond the limit (each array holds the next one).
    std::vector<QByteArray> deep;
    // 0xA1 is an array with one element. Object i refers to object i + 1, so 5000 arrays lie
    // inside each other and the last holds the value true. A reader that recursed without a limit
    // could run out of stack.
    for (quint32 i = 0; i < 5000; ++i)
        deep.push_back(QByteArray("\xA1") + ref(i + 1));
    deep.push_back(QByteArray("\x09"));
    EXPECT_THROW(PropertyList::parse(binaryFromObjects(deep)), PropertyListError);

    // A cycle: an array that holds itself.
    EXPECT_THROW(PropertyList::parse(binaryFromObjects({QByteArray("\xA1") + ref(0)})), PropertyListError);

    // Shared references that would expand to 2^60 values.
    std::vector<QByteArray> bomb;
    // Each array names the next one twice, so the number of values doubles at each level. Just 61
    // objects are stored, so neither the file size nor the object count shows how large the result
    // would be. The depth of 60 is modest as well, which leaves the expanded size as the reason to
    // refuse.
    for (quint32 i = 0; i < 60; ++i)
        bomb.push_back(QByteArray("\xA2") + ref(i + 1) + ref(i + 1));
    bomb.push_back(QByteArray("\x08"));
    EXPECT_THROW(PropertyList::parse(binaryFromObjects(bomb)), PropertyListError);

    // Counts and references that point outside the data.
    EXPECT_THROW(PropertyList::parse(binaryFromObjects({QByteArray("\xA1") + ref(7)})), PropertyListError);
    // 0x5F is an ASCII text whose length follows as an integer, and 0x13 marks that integer as
    // eight bytes long. The claimed length is 2^63 - 1 with three bytes present, so adding it to a
    // position could overflow. The literal is split before "abc" because those letters are hex
    // digits and would be taken into the last escape.
    EXPECT_THROW(PropertyList::parse(binaryFromObjects({QByteArray("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "abc")})), PropertyListError);
    // 0xD1 is a dictionary with one pair. Its key and its value both refer to object 1, which is
    // the integer 1.
    EXPECT_THROW(PropertyList::parse(binaryFromObjects({QByteArray("\xD1") + ref(1) + ref(1), QByteArray("\x10\x01")})),
                 PropertyListError); // a key that is not text

    // Shared texts are fine and keep their value at every use.
    const PlistValue shared = PropertyList::parse(binaryFromObjects(
        {QByteArray("\xA3") + ref(1) + ref(1) + ref(1), QByteArray("\x64\x00\x68\x00\xE9\xD8\x3D\xDE\x00", 9)}));
    // 0x64 counts UTF-16 units, not characters: h, é and the surrogate pair D83D DE00 make four.
    // With the marker that is nine bytes, and the length is passed because zero bytes lie among
    // them.
    ASSERT_EQ(shared.array()->size(), 3u);
    EXPECT_EQ(shared.array()->at(2).string(), QStringLiteral("hé😀"));

    // 16-byte integers: unsigned above INT64_MAX, negative, and out of range.
    const QByteArray zeros(8, '\0'), ones(8, '\xFF');
    // 0x14 marks a 16-byte integer. A zero upper half with a full lower half is 2^64 - 1, while
    // all ones ending in FE is -2 in two's complement.
    const PlistValue ints = PropertyList::parse(binaryFromObjects(
        {QByteArray("\xA2") + ref(1) + ref(2), "\x14" + zeros + ones, "\x14" + ones + QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE")}));
    EXPECT_EQ(ints.array()->at(0).integer()->toUInt64(), 18446744073709551615ULL);
    EXPECT_EQ(ints.array()->at(1).integer()->toInt64(), -2);
    // Here the upper half is 1 and the lower half 0, which is 2^64, one more than the largest
    // unsigned 64-bit value.
    EXPECT_THROW(PropertyList::parse(binaryFromObjects({"\x14" + QByteArray("\x00\x00\x00\x00\x00\x00\x00\x01", 8) + zeros})),
                 PropertyListError);
}

// Lengths and offsets right at the edges the reader checks.
TEST(PropertyListParse, BinaryEdgesOfTextLengthAndObjectOffsets)
{
    // A UTF-16 text of 64 characters whose 64 bytes still lie inside the file (its offset table and trailer
    // follow) but whose 128 bytes do not.
    const QByteArray utf16 = QByteArray("\x6F\x10\x40", 3) + QByteArray(28, 'a');
    // 0x6F is a UTF-16 text whose length follows, here 0x10 0x40 for 64 units. The 28 bytes of
    // text, the 4-byte table and the 32-byte trailer add up to exactly 64, so a check that took
    // the unit count for a byte count would pass and then read past the end.
    const QByteArray shortText = binaryFromObjects({utf16});
    ASSERT_EQ(shortText.size() - 11, 64); // bytes from the first character to the end of the file
    EXPECT_THROW(PropertyList::parse(shortText), PropertyListError);

    // One-byte offsets: the table at 9 holds one entry. Pointing it at 9, the table itself, must fail even
    // though the byte there (0x09) would read as true; pointing it at 8 reads the object false.
    auto oneObject = [](char entry) {
        // The header takes bytes 0 to 7, the object is byte 8 and the table is byte 9. A valid
        // offset must therefore be below the start of the table, and 8 is the one position that
        // qualifies.
        QByteArray out("bplist00");
        out += '\x08';
        out += entry;
        QByteArray trailer(32, '\0');
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = 1;  // one object
        trailer[31] = 9;  // the offset table starts at 9
        return out + trailer;
    };
    EXPECT_THROW(PropertyList::parse(oneObject('\x09')), PropertyListError);
    EXPECT_EQ(PropertyList::parse(oneObject('\x08')).boolean(), std::optional<bool>(false));
}

TEST(PropertyListParse, TextFormAndStringsTables)
{
    const QByteArray text = R"(// a comment
{
    Name = "Quoted \"name\"\n";   /* block
    comment */
    Path = /usr/bin/x-y_z.1;
    List = (one, "two", (three), );
    Bytes = <0aFF 10>;
    Nested = { inner = "\U00e9\101"; };
    'single' = 'it\'s';
})";
    PropertyList::Format format{};
    PlistValue v = PropertyList::parse(text, &format);
    EXPECT_EQ(format, PropertyList::Format::openStep);
    EXPECT_EQ(v.find("Name")->string(), QStringLiteral("Quoted \"name\"\n"));
    // Text without quotes may hold slashes, dots, hyphens and underscores, and it ends at the
    // semicolon.
    EXPECT_EQ(v.find("Path")->string(), QStringLiteral("/usr/bin/x-y_z.1"));
    const auto* list = v.find("List")->array();
    ASSERT_NE(list, nullptr);
    // The comma after the last element adds no empty fourth one.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].string(), QStringLiteral("two"));
    EXPECT_EQ((*list)[2].array()->at(0).string(), QStringLiteral("three"));
    // Hex digits may be of either case, and blanks between bytes are skipped.
    EXPECT_EQ(v.find("Bytes")->data(), QByteArray("\x0a\xff\x10"));
    // \U takes four hex digits, so 00e9 is é. A backslash with digits is octal: 101 is 65, the
    // letter A.
    EXPECT_EQ(v.find("Nested")->find("inner")->string(), QStringLiteral("éA"));
    EXPECT_EQ(v.find("single")->string(), QStringLiteral("it's"));

    // A strings table: pairs without braces, a "key"; shorthand, and UTF-16 with a byte-order mark.
    const QString table = QStringLiteral("/* greeting */\n\"hello\" = \"Hallo\";\n\"same\";\nplain = \"wert\";\n");
    // FF FE announces little-endian units. utf16() returns them in the machine's own order, so
    // mark and text agree on a little-endian machine. The size counts units of two bytes each,
    // hence the doubling.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(table.utf16()), table.size() * 2);
    for (const QByteArray& bytes : {table.toUtf8(), utf16}) {
        const PlistValue t = PropertyList::parse(bytes);
        ASSERT_TRUE(t.isDictionary());
        EXPECT_EQ(t.dictionary()->size(), 3u);
        EXPECT_EQ(t.find("hello")->string(), QStringLiteral("Hallo"));
        // A key followed directly by a semicolon stands for itself as its value.
        EXPECT_EQ(t.find("same")->string(), QStringLiteral("same"));
        EXPECT_EQ(t.find("plain")->string(), QStringLiteral("wert"));
    }
    // Blanks and comments alone are a strings table without entries, which gives an empty
    // dictionary and no error.
    EXPECT_TRUE(PropertyList::parse(" \n// nothing\n").dictionary()->empty());
}

TEST(PropertyListParse, MalformedInputThrows)
{
    // The two integers lie just outside the accepted range: one below the smallest signed 64-bit
    // value, and 2^64, one above the largest unsigned one. The two documents that declare a
    // DOCTYPE and use an entity from it must be refused outright, so no file is read and no text
    // is expanded on their behalf.
    const QByteArray cases[] = {
        "{ a = b; ",                 // unterminated dictionary
        "{ a = \"b; }",              // unterminated string
        "( a, b",                    // unterminated array
        "{ a = <0ab>; }",            // odd data
        "{ a = b }",                 // missing ;
        "\"a\" = \"b\"; junk",       // strings table with trailing junk
        "{} }",                      // junk after the value
        "/* open comment",
        QByteArray(300, '('),        // nesting beyond the limit
        xmlDocument("<dict><key>a</key></dict>"),
        xmlDocument("<dict><string>a</string></dict>"),
        xmlDocument("<integer>12x</integer>"),
        xmlDocument("<integer>-9223372036854775809</integer>"),
        xmlDocument("<integer>18446744073709551616</integer>"),
        xmlDocument("<real>abc</real>"),
        xmlDocument("<date>yesterday</date>"),
        xmlDocument("<data>!!!</data>"),
        xmlDocument("<unknown/>"),
        xmlDocument("<dict>"),
        xmlDocument("<string>a</string><string>b</string>"),
        "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"file:///etc/passwd\"><plist><string>&xxe;</string></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<plist><string>&b;</string></plist>",
        "bplist00garbage",
        QByteArray("\xFF\xFE\x00\xD8", 4), // UTF-16 with a lone surrogate
        QByteArray("{ a = \"\xC3\x28\"; }"), // invalid UTF-8
    };
    for (const QByteArray& bytes : cases) {
        try {
            PropertyList::parse(bytes);
            ADD_FAILURE() << "accepted: " << bytes.left(60).toStdString();
        } catch (const PropertyListError& e) {
            // Damage of whatever form is reported as malformed, so a caller need not know which
            // form the input was meant to be. The messages show the first 60 bytes to stay
            // readable.
            EXPECT_EQ(e.kind(), PropertyListError::Kind::malformed) << bytes.left(60).toStdString();
        }
    }
}

TEST(PropertyListFile, LoadGivesNoneForMissingNonRegularAndNonDictionary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Nothing to read and something unreadable are kept apart: a missing file, a directory, a pipe
    // or a list that is no dictionary gives an empty result, while broken content and excessive
    // size throw.
    EXPECT_FALSE(PropertyList::load(dir.filePath("missing.plist")));
    EXPECT_FALSE(PropertyList::load(dir.path())); // a directory
    const QString real = dir.filePath("real.plist");
    writeAll(real, xmlDocument("<dict/>"));
    const QString alias = dir.filePath("alias.plist");
    // encodeName turns the path into the bytes the file system uses, which the system calls need.
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(alias).constData()), 0);
    EXPECT_TRUE(PropertyList::load(alias));
    EXPECT_FALSE(PropertyList::load(alias, /*followSymlinks*/ false));
    const QString fifo = dir.filePath("fifo");
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(PropertyList::load(fifo)); // never blocks on a pipe
    const QString array = dir.filePath("array.plist");
    writeAll(array, xmlDocument("<array><string>a</string></array>"));
    // The content is well formed, but its root is an array, so this is an empty result and no
    // exception.
    EXPECT_FALSE(PropertyList::load(array));
    const QString bad = dir.filePath("bad.plist");
    writeAll(bad, "{ not closed");
    EXPECT_THROW(PropertyList::load(bad), PropertyListError);
    const QString big = dir.filePath("big.plist");
    {
        // resize sets the length, one byte over the limit, without the test having to write that
        // much data. The block closes the file before it is loaded.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(PropertyList::maximumFileSize + 1));
    }
    try {
        PropertyList::load(big);
        ADD_FAILURE() << "an oversized file was read";
    } catch (const PropertyListError& e) {
        EXPECT_EQ(e.kind(), PropertyListError::Kind::tooLarge);
    }
}

TEST(PropertyListFile, SaveIsAtomicKeepsModeAndRefusesLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("job.plist");
    writeAll(path, xmlDocument("<dict><key>old</key><true/></dict>"));
    // 0640 differs from the modes new files usually get, so the check below notices a save that
    // replaces the file without carrying its mode over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    PropertyList::save(PlistDictionary{{"Label", PlistValue("x")}}, path);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask removes the file type and keeps the permission bits along with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    auto back = PropertyList::load(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (PlistDictionary{{"Label", PlistValue("x")}}));
    // Hidden entries are counted too, so a leftover temporary file with a leading dot would show
    // up. This must come before the other files of the test are created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left behind

    // A symlink is refused and its target stays as it was.
    const QString target = dir.filePath("target.plist");
    writeAll(target, "precious");
    const QString link = dir.filePath("link.plist");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_THROW(PropertyList::save(PlistDictionary{}, link), PropertyListError);
    EXPECT_EQ(readAll(target), "precious");
    // Replacing the link by a regular file would leave the target intact as well, so the link
    // itself is checked separately.
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A value without an XML form fails before the file is touched.
    const QByteArray before = readAll(path);
    // U+0001 is not allowed in XML. The value has to be turned into bytes before the file is
    // replaced, or the failure would cost the old content.
    EXPECT_THROW(PropertyList::save(PlistDictionary{{"k", PlistValue(QString(QChar(1)))}}, path), PropertyListError);
    EXPECT_EQ(readAll(path), before);
}

// A privileged writer saving to a path that a user swaps between a file and a symlink to a root-only file must
// never write that file nor hand it to the user.
TEST(PropertyListFile, SaveRaceWithASwappedTargetLeavesTheVictimUntouched)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const QString target = dir.filePath("job.plist");
    // The callback makes one attempt and says whether it was saved or refused. Both are
    // acceptable, since it depends on what lies at the path at that moment. An exception of
    // another type is not caught here.
    const auto outcome = mavrel::testing::runSwapRace(dir.path(), target, elsewhere.filePath("secrets"), xmlDocument("<dict/>"), 1500, [&] {
        try {
            PropertyList::save(PlistDictionary{{"Label", PlistValue("x")}}, target);
            return true;
        } catch (const PropertyListError&) {
            return false;
        }
    });
    // At least one attempt must have been counted, otherwise an unchanged victim would prove
    // nothing.
    EXPECT_GT(outcome.saved + outcome.refused, 0);
    EXPECT_EQ(outcome.victimChanges, QString());
}

TEST(PropertyListJson, ConvertsBothWays)
{
    PlistDictionary d{{"i", PlistValue(quint64(18446744073709551615ULL))},
                      {"n", PlistValue(-3)},
                      {"b", PlistValue(true)},
                      {"r", PlistValue(1.5)},
                      {"a", PlistValue(PlistValue::Array{PlistValue("x")})},
                      {"data", PlistValue(QByteArray("hi"))}};
    const tolvane::Json j = PlistValue(d);
    // The number lies above the signed 64-bit range and has to stay an exact integer in JSON.
    // Going through a double would round it to 2^64.
    EXPECT_EQ(j["i"].get<quint64>(), 18446744073709551615ULL);
    EXPECT_EQ(j["n"].get<qint64>(), -3);
    // JSON has no type for bytes, so they become base64 text. The way back cannot tell that text
    // from any other, and the test makes no claim about it.
    EXPECT_EQ(j["data"], "aGk=");
    const PlistValue back = j.get<PlistValue>();
    EXPECT_EQ(back.find("i")->integer()->toUInt64(), 18446744073709551615ULL);
    EXPECT_EQ(back.find("n")->integer()->toInt64(), -3);
    EXPECT_EQ(back.find("a")->array()->at(0).string(), QStringLiteral("x"));
    // A property list has no null, so it is refused and not turned into an empty value.
    EXPECT_THROW(tolvane::Json(nullptr).get<PlistValue>(), tolvane::CodingError);
}

// --- Launchd ---

namespace {

// Lets the tables below write a job as a plain list of pairs.
PlistDictionary job(std::initializer_list<std::pair<const QString, PlistValue>> entries)
{
    return PlistDictionary(entries);
}

} // namespace

TEST(Launchd, TransformTable)
{
    struct Case {
        const char* name;
        PlistDictionary before;
        bool enabled;
        PlistDictionary after;
    };
    const PlistValue keepExitFalse(PlistDictionary{{"SuccessfulExit", PlistValue(false)}});
    const PlistValue keepBackupFalse(PlistDictionary{{"SuccessfulExitBackup", PlistValue(false)}});
    // Disabling sets Disabled to true, turns Boolean KeepAlive and RunAtLoad to false and keeps
    // their old values under a Backup key. In a KeepAlive dictionary, SuccessfulExit is renamed to
    // SuccessfulExitBackup. Enabling moves the saved values back and removes the backups. For a
    // job marked Disabled that has false values and no backups, enabling sets them to true, but a
    // job not marked Disabled keeps its false.
    const Case cases[] = {
        {"disable keeps SuccessfulExit aside", job({{"KeepAlive", keepExitFalse}}), false,
         job({{"Disabled", PlistValue(true)}, {"KeepAlive", keepBackupFalse}})},
        {"enable restores SuccessfulExit", job({{"Disabled", PlistValue(true)}, {"KeepAlive", keepBackupFalse}}), true,
         job({{"Disabled", PlistValue(false)}, {"KeepAlive", keepExitFalse}})},
        {"second disable leaves the backup", job({{"Disabled", PlistValue(true)}, {"KeepAlive", keepBackupFalse}}), false,
         job({{"Disabled", PlistValue(true)}, {"KeepAlive", keepBackupFalse}})},
        {"enable a job never disabled", job({{"Label", PlistValue("x")}, {"KeepAlive", keepExitFalse}}), true,
         job({{"Label", PlistValue("x")}, {"Disabled", PlistValue(false)}, {"KeepAlive", keepExitFalse}})},
        {"no RunAtLoad stays absent", job({{"Label", PlistValue("x")}}), false,
         job({{"Label", PlistValue("x")}, {"Disabled", PlistValue(true)}})},
        {"other KeepAlive kinds are left alone", job({{"KeepAlive", PlistValue(5)}}), false,
         job({{"Disabled", PlistValue(true)}, {"KeepAlive", PlistValue(5)}})},
        {"disable switches RunAtLoad and Boolean KeepAlive off",
         job({{"KeepAlive", PlistValue(true)}, {"RunAtLoad", PlistValue(true)}}), false,
         job({{"Disabled", PlistValue(true)}, {"KeepAlive", PlistValue(false)}, {"RunAtLoad", PlistValue(false)},
              {"KeepAliveBackup", PlistValue(true)}, {"RunAtLoadBackup", PlistValue(true)}})},
        {"disabled by an older edit without backups is switched back on",
         job({{"Disabled", PlistValue(true)}, {"KeepAlive", PlistValue(false)}, {"RunAtLoad", PlistValue(false)}}), true,
         job({{"Disabled", PlistValue(false)}, {"KeepAlive", PlistValue(true)}, {"RunAtLoad", PlistValue(true)}})},
        {"enabling an enabled job keeps a false RunAtLoad", job({{"RunAtLoad", PlistValue(false)}}), true,
         job({{"Disabled", PlistValue(false)}, {"RunAtLoad", PlistValue(false)}})},
    };
    for (const Case& c : cases) {
        // apply changes the dictionary in place, so it works on a copy of the constant table
        // entry.
        PlistDictionary d = c.before;
        Launchd::apply(c.enabled, d);
        EXPECT_EQ(d, c.after) << c.name << "\n" << PropertyList::serializeXml(PlistValue(d)).toStdString();
    }
}

TEST(Launchd, DisableEnableCycleRestoresTheJobExactly)
{
    // The last job is already disabled and has no backup. Disabling it again must still record its
    // false RunAtLoad, because enabling it directly would switch that to true, as the table above
    // shows.
    const PlistDictionary originals[] = {
        job({{"KeepAlive", PlistValue(true)}, {"RunAtLoad", PlistValue(true)}}),
        job({{"KeepAlive", PlistValue(false)}, {"RunAtLoad", PlistValue(false)}}),
        job({{"KeepAlive", PlistValue(PlistDictionary{{"SuccessfulExit", PlistValue(true)}, {"Crashed", PlistValue(true)}})},
             {"RunAtLoad", PlistValue(false)}}),
        job({{"Disabled", PlistValue(true)}, {"RunAtLoad", PlistValue(false)}}),
    };
    for (const PlistDictionary& original : originals) {
        PlistDictionary d = original;
        Launchd::apply(false, d);
        // The second call must not save the values once more. They are false by now, and
        // overwriting the backup with them would lose an original true.
        Launchd::apply(false, d);
        EXPECT_EQ(d.at("Disabled"), PlistValue(true));
        if (d.count("RunAtLoad")) {
            EXPECT_EQ(d.at("RunAtLoad"), PlistValue(false));
        }
        Launchd::apply(true, d);
        PlistDictionary expected = original;
        // Disabled is the one permitted difference: it is present and false afterwards even when
        // the job had no such key. Comparing whole dictionaries also shows that no backup key is
        // left over.
        expected["Disabled"] = PlistValue(false);
        EXPECT_EQ(d, expected) << PropertyList::serializeXml(PlistValue(d)).toStdString();
    }
}

TEST(Launchd, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A binary job file is read and written back as XML.
    const QString bin = dir.filePath("bin.plist");
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "RunAtLoad", plist_new_bool(1));
    // binaryOf frees root, so there is nothing to release here.
    writeAll(bin, binaryOf(root));
    Launchd::setEnabled(false, bin);
    const QByteArray written = readAll(bin);
    EXPECT_TRUE(written.startsWith("<?xml")) << written.toStdString();
    auto d = PropertyList::load(bin);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->at("Disabled"), PlistValue(true));
    EXPECT_EQ(d->at("RunAtLoad"), PlistValue(false));

    // Sub-second dates survive a rewrite exactly; whole seconds keep the usual form.
    const QString dated = dir.filePath("dated.plist");
    // A quarter second is exact in binary and can be compared for equality later. The second date
    // lies 1.5 microseconds before a whole second, which is finer than the written form can hold.
    const PlistDictionary withDates{{"Fine", PlistValue(tolvane::Date{599627045.25})},
                                    {"Micro", PlistValue(tolvane::Date{-1.5e-6 + 599627045})},
                                    {"Whole", PlistValue(tolvane::Date{599627045})}};
    PropertyList::save(withDates, dated);
    const QByteArray datedXml = readAll(dated);
    EXPECT_TRUE(datedXml.contains("<date>2020-01-02T03:04:05.25Z</date>")) << datedXml.toStdString();
    EXPECT_TRUE(datedXml.contains("<date>2020-01-02T03:04:05Z</date>")) << datedXml.toStdString();
    // The dates have now been written, read and written again, so an error that grows with each
    // pass would show.
    Launchd::setEnabled(false, dated);
    auto datedBack = PropertyList::load(dated);
    ASSERT_TRUE(datedBack);
    EXPECT_EQ(datedBack->at("Fine"), withDates.at("Fine"));
    EXPECT_EQ(datedBack->at("Whole"), withDates.at("Whole"));
    // Dates are written to the nearest microsecond, so this one is compared with a tolerance of
    // one microsecond while the two others must be equal.
    EXPECT_NEAR(datedBack->at("Micro").date()->timeIntervalSinceReferenceDate, 599627045 - 1.5e-6, 1e-6);

    // The error must also carry the path that was passed in, so that a caller can name the file.
    auto expectInvalidURL = [](const QString& path) {
        try {
            Launchd::setEnabled(true, path);
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const Launchd::Error& e) {
            EXPECT_EQ(e.kind(), Launchd::Error::Kind::invalidURL);
            EXPECT_EQ(e.path(), path);
        }
    };
    expectInvalidURL(dir.filePath("missing.plist"));
    const QString array = dir.filePath("array.plist");
    // The bytes are kept to show that a refused file is not rewritten, not even with equivalent
    // content.
    const QByteArray arrayBytes = xmlDocument("<array/>");
    writeAll(array, arrayBytes);
    expectInvalidURL(array);
    EXPECT_EQ(readAll(array), arrayBytes);
    const QString link = dir.filePath("link.plist");
    ASSERT_EQ(::symlink(QFile::encodeName(bin).constData(), QFile::encodeName(link).constData()), 0);
    // The link leads to a valid job file and is refused all the same. The file behind it must
    // still hold what the first edit wrote.
    expectInvalidURL(link);
    EXPECT_EQ(readAll(bin), written);

    const QString garbage = dir.filePath("garbage.plist");
    writeAll(garbage, "{ a = ");
    // Content that cannot be parsed keeps the parser's own error and is not reported as
    // invalidURL, so the two causes stay distinguishable. The damaged file is left as it was.
    EXPECT_THROW(Launchd::setEnabled(true, garbage), PropertyListError);
    EXPECT_EQ(readAll(garbage), "{ a = ");
}
