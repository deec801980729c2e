// Binary property lists, read through libplist.
#include "PropertyListInternal.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace mavrel::PropertyList::detail {

namespace {

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Fits memory that libplist allocates with malloc and leaves to the caller, here the dictionary
// iterator and each key.
struct CFree {
    void operator()(void* p) const { std::free(p); }
};

// libplist hands out 64-bit integers without their sign; values above INT64_MAX are either negative
// numbers or large unsigned ones. Its XML rendering of the node tells the two apart.
bool isNegativeInteger(plist_t node)
{
    // Appending hands ownership of an item to the array, so a copy goes in; freeing the wrapper
    // then leaves the caller's tree intact.
    PlistPtr wrapper(plist_new_array());
    plist_array_append_item(wrapper.get(), plist_copy(node));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(wrapper.get(), &xml, &length);
    if (!xml)
        return true;
    // fromRawData does not copy, so the search has to finish before the XML buffer is freed. The
    // wrapper holds one integer, so a match can only come from that node.
    const bool negative = QByteArray::fromRawData(xml, static_cast<qsizetype>(length)).contains("<integer>-");
    plist_to_xml_free(xml);
    return negative;
}

// Recurses through arrays and dictionaries, adding one to depth per level; the root is 0 and a
// node at exactly maximumDepth is still accepted. Nodes are only borrowed.
PlistValue convert(plist_t node, int depth)
{
    if (depth > maximumDepth)
        malformed(QStringLiteral("The property list is nested too deeply."));
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // For example, -1 arrives as 18446744073709551615; its XML contains "<integer>-1", so the
        // cast restores -1. A value such as 5 fails the first test and skips the costly XML
        // rendering.
        if (v > static_cast<uint64_t>(std::numeric_limits<qint64>::max()) && isNegativeInteger(node))
            return PlistValue(PlistInteger::fromSigned(static_cast<qint64>(v)));
        return PlistValue(PlistInteger::fromUnsigned(v));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        // The result is a plain integer, no longer distinguishable from a PLIST_UINT of the same
        // value.
        return PlistValue(PlistInteger::fromUnsigned(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        // Read through the pointer and its length: the copying accessor asserts on texts holding a NUL byte.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        if (!s || length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()))
            return PlistValue(QString());
        return PlistValue(QString::fromUtf8(s, static_cast<qsizetype>(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* d = plist_get_data_ptr(node, &length);
        if (!d || length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()))
            return PlistValue(QByteArray());
        // This constructor copies the bytes, which is needed because d points into the node and
        // the tree is freed when parseBinary ends.
        return PlistValue(QByteArray(d, static_cast<qsizetype>(length)));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Joins both parts into fractional seconds: sec 10 and usec 500000 give 10.5.
        return PlistValue(tolvane::Date{static_cast<double>(sec) + static_cast<double>(usec) / 1e6});
    }
    case PLIST_ARRAY: {
        PlistValue::Array a;
        const uint32_t n = plist_array_get_size(node);
        a.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            plist_t item = plist_array_get_item(node, i);
            if (!item)
                malformed(QStringLiteral("The binary property list holds an invalid array."));
            a.push_back(convert(item, depth + 1));
        }
        return PlistValue(std::move(a));
    }
    case PLIST_DICT: {
        PlistDictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        std::unique_ptr<void, CFree> ownedIter(it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // The key belongs to the caller, while the value stays owned by the dictionary and
            // must not be freed here.
            std::unique_ptr<char, CFree> ownedKey(key);
            // A null value marks the end of the iteration.
            if (!value)
                break;
            // If a key repeats, the later value replaces the earlier one.
            d.insert_or_assign(QString::fromUtf8(key ? key : ""), convert(value, depth + 1));
        }
        return PlistValue(std::move(d));
    }
    default:
        malformed(QStringLiteral("The binary property list holds a value of an unknown kind."));
    }
}

} // namespace

PlistValue parseBinary(const QByteArray& bytes)
{
    // Checked before the cast below, which would otherwise wrap: 4294967296 bytes would become a
    // length of 0.
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        malformed(QStringLiteral("The property list is too large."));
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        malformed(QStringLiteral("The data is not a valid binary property list."));
    // Takes ownership before converting, so the tree is freed even if convert throws.
    PlistPtr owned(root);
    return convert(root, 0);
}

} // namespace mavrel::PropertyList::detail
