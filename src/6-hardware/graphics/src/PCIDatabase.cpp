#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/Helpers.h"

#include "tolvane/DictionaryCoding.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace mavrel {

using tolvane::Json;

QString pciIdText(quint32 id) { return QStringLiteral("%1").arg(id & 0xFFFF, 4, 16, QLatin1Char('0')); }

PCIDatabase::PCIDatabase(QString path, Clock clock) : path_(std::move(path)), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return std::chrono::steady_clock::now(); };
}

std::shared_ptr<PCIDatabase> PCIDatabase::make(QString path, Clock clock)
{
    return std::shared_ptr<PCIDatabase>(new PCIDatabase(std::move(path), std::move(clock)));
}

std::shared_ptr<PCIDatabase> PCIDatabase::builtIn() { return make(QStringLiteral(":/graphics/pcidb.json")); }

namespace {

// Reads a JSON value in place, without building it: checks that the text is one well-formed value (strings,
// nesting, literals and numbers as JSON writes them) and, for an object, answers where each member's value lies.
// Throws with the byte where the text goes wrong.
class JsonSpanScanner {
public:
    JsonSpanScanner(const char* begin, const char* end) : p_(begin), begin_(begin), end_(end) {}

    // Calls `member(key, valueBegin, valueEnd)` for each member of the object the text holds; false when the text
    // holds a value of another kind (checked all the same).
    template <typename Member>
    bool forEachMember(Member member)
    {
        space();
        if (p_ == end_ || *p_ != '{') {
            value();
            end();
            return false;
        }
        ++p_;
        space();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                space();
                std::string key = keyText();
                space();
                expect(':');
                space();
                const char* start = p_;
                value();
                member(std::move(key), start, p_);
                space();
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    continue;
                }
                expect('}');
                break;
            }
        }
        end();
        return true;
    }

    // The text of the string the text holds; none for a value of another kind.
    std::optional<std::string> stringValue()
    {
        space();
        if (p_ == end_ || *p_ != '"')
            return std::nullopt;
        std::string text = keyText();
        end();
        return text;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error(std::string("The PCI name table is not valid JSON: ") + what + " at byte " + std::to_string(p_ - begin_) + ".");
    }
    void end()
    {
        space();
        if (p_ != end_)
            fail("unexpected text after the value");
    }
    void space()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    void expect(char c)
    {
        if (p_ >= end_ || *p_ != c)
            fail("unexpected character");
        ++p_;
    }
    // A string token; its text, decoded only when it holds escapes.
    std::string keyText()
    {
        const char* start = p_;
        const bool escaped = string();
        if (!escaped)
            return std::string(start + 1, p_ - 1);
        return tolvane::Json::parse(start, p_).get<std::string>();
    }
    // Skips a string token; true when it held an escape. Its text must be Unicode: UTF-8 bytes, and an escaped
    // UTF-16 surrogate only as the first half of a pair followed at once by its second half.
    bool string()
    {
        expect('"');
        bool escaped = false;
        // The bytes since the last escape: a quote or backslash never lies inside a UTF-8 sequence.
        const char* plain = p_;
        bool wide = false;
        const auto checkPlain = [&] {
            if (wide && !tolvane::isValidUtf8(std::string_view(plain, p_ - plain)))
                fail("text that is not UTF-8 in a string");
            wide = false;
        };
        while (p_ < end_ && *p_ != '"') {
            const auto byte = static_cast<unsigned char>(*p_);
            if (byte < 0x20)
                fail("control character in a string");
            wide = wide || byte >= 0x80;
            if (*p_ == '\\') {
                checkPlain();
                escaped = true;
                if (++p_ >= end_)
                    break;
                if (*p_ == 'u') {
                    const char32_t unit = escapedUnit();
                    if (unit >= 0xDC00 && unit <= 0xDFFF)
                        fail("a lone surrogate in a string");
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (end_ - p_ < 3 || p_[1] != '\\' || p_[2] != 'u')
                            fail("a lone surrogate in a string");
                        p_ += 2;
                        const char32_t low = escapedUnit();
                        if (low < 0xDC00 || low > 0xDFFF)
                            fail("a lone surrogate in a string");
                    }
                } else if (*p_ == '\0' || !std::strchr("\"\\/bfnrt", *p_)) {
                    fail("a bad escape in a string");
                }
                plain = p_ + 1;
            }
            ++p_;
        }
        checkPlain();
        expect('"');
        return escaped;
    }
    // The four hexadecimal digits after the `u` at p_; leaves p_ on the last of them.
    char32_t escapedUnit()
    {
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = ++p_ < end_ ? hexDigitValue(QLatin1Char(*p_)) : -1;
            if (digit < 0)
                fail("a bad escape in a string");
            unit = unit * 16 + static_cast<char32_t>(digit);
        }
        return unit;
    }
    void value(int depth = 0)
    {
        if (depth > 64)
            fail("nested too deeply");
        if (p_ >= end_)
            fail("missing value");
        switch (*p_) {
        case '"':
            string();
            return;
        case '{':
        case '[': {
            const char close = *p_ == '{' ? '}' : ']';
            const bool object = close == '}';
            ++p_;
            space();
            if (p_ < end_ && *p_ == close) {
                ++p_;
                return;
            }
            for (;;) {
                space();
                if (object) {
                    string();
                    space();
                    expect(':');
                    space();
                }
                value(depth + 1);
                space();
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    continue;
                }
                expect(close);
                return;
            }
        }
        default:
            literal();
        }
    }
    // true, false, null, or a number as JSON writes one.
    void literal()
    {
        for (const std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")})
            if (std::string_view(p_, std::min<size_t>(word.size(), end_ - p_)) == word) {
                p_ += word.size();
                return;
            }
        const auto digits = [this] {
            const char* start = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
            return p_ > start;
        };
        if (p_ < end_ && *p_ == '-')
            ++p_;
        if (p_ < end_ && *p_ == '0')
            ++p_;
        else if (!digits())
            fail("unexpected character");
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (!digits())
                fail("a number without digits after its point");
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                fail("a number without digits in its exponent");
        }
    }

    const char* p_;
    const char* begin_;
    const char* end_;
};

} // namespace

void PCIDatabase::loadParser()
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        // A countdown that ran out while nobody dropped the table (no event loop) counts as run out.
        if (db_ && now - lastUse_ >= std::chrono::duration<double>(idleSeconds))
            db_.reset();
        lastUse_ = now;
        if (!db_) {
            ++loads_;
            QFile file(path_);
            try {
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error("The file \"" + path_.toStdString() + "\" couldn't be opened.");
                Table table;
                table.text = file.readAll();
                const char* text = table.text.constData();
                if (JsonSpanScanner(text, text + table.text.size()).forEachMember([&](std::string key, const char* b, const char* e) {
                        table.vendors.insert_or_assign(std::move(key), std::pair<qsizetype, qsizetype>(b - text, e - b));
                    }))
                    db_ = std::move(table);
            } catch (const std::exception& e) {
                logError(e);
            }
            logInfo(QStringLiteral("Loaded PCI DB from plist"));
        }
        if (!dropScheduled_) {
            dropScheduled_ = true;
            schedule = true;
        }
    }
    if (schedule)
        scheduleDrop();
}

void PCIDatabase::scheduleDrop()
{
    // The countdown runs on the GUI thread's event loop; without one the next lookup checks the time instead.
    if (!QCoreApplication::instance()) {
        std::lock_guard lock(mutex_);
        dropScheduled_ = false;
        return;
    }
    std::weak_ptr<PCIDatabase> weak = weak_from_this();
    tolvane::mainAfter(idleSeconds, [weak] {
        if (auto self = weak.lock())
            self->dropIfIdle();
    });
}

void PCIDatabase::dropIfIdle()
{
    bool again = false;
    std::optional<Table> dropped;
    {
        std::lock_guard lock(mutex_);
        dropScheduled_ = false;
        if (!db_)
            return;
        if (clock_() - lastUse_ >= std::chrono::duration<double>(idleSeconds))
            dropped.swap(db_);
        else
            dropScheduled_ = again = true; // used again since the countdown started: count down what is left
    }
    if (dropped)
        return;
    if (again && QCoreApplication::instance()) {
        std::weak_ptr<PCIDatabase> weak = weak_from_this();
        double left;
        {
            std::lock_guard lock(mutex_);
            left = idleSeconds - std::chrono::duration<double>(clock_() - lastUse_).count();
        }
        tolvane::mainAfter(std::max(0.05, left), [weak] {
            if (auto self = weak.lock())
                self->dropIfIdle();
        });
    }
}

bool PCIDatabase::isLoaded() const
{
    std::lock_guard lock(mutex_);
    return db_.has_value();
}

int PCIDatabase::loadCount() const
{
    std::lock_guard lock(mutex_);
    return loads_;
}

std::optional<QString> PCIDatabase::lookup(std::initializer_list<std::string> path)
{
    loadParser();
    std::lock_guard lock(mutex_);
    if (!db_ || path.size() == 0)
        return std::nullopt;
    const auto vendor = db_->vendors.find(*path.begin());
    if (vendor == db_->vendors.end())
        return std::nullopt;
    // The table was checked whole when it was loaded: each step reads the members of one object in place, the
    // last of equal keys winning as in a parsed object.
    const char* begin = db_->text.constData() + vendor->second.first;
    const char* end = begin + vendor->second.second;
    auto step = [&](std::string_view key) {
        const char* foundBegin = nullptr;
        const char* foundEnd = nullptr;
        const bool object = JsonSpanScanner(begin, end).forEachMember([&](std::string k, const char* b, const char* e) {
            if (k == key) {
                foundBegin = b;
                foundEnd = e;
            }
        });
        if (!object || !foundBegin)
            return false;
        begin = foundBegin;
        end = foundEnd;
        return true;
    };
    try {
        for (auto key = path.begin() + 1; key != path.end(); ++key)
            if (!step(*key))
                return std::nullopt;
        if (!step("name"))
            return std::nullopt;
        const auto name = JsonSpanScanner(begin, end).stringValue();
        if (!name)
            return std::nullopt;
        return QString::fromStdString(*name);
    } catch (const std::exception& e) {
        logError(e);
        return std::nullopt;
    }
}

std::optional<QString> PCIDatabase::findVendor(const QString& id) { return lookup({id.toStdString()}); }

std::optional<QString> PCIDatabase::findDevice(const QString& id, const QString& vendorID)
{
    return lookup({vendorID.toStdString(), "devices", id.toStdString()});
}

std::optional<QString> PCIDatabase::findSubsystem(const QString& id, const QString& vendorID, const QString& deviceID)
{
    // "name" is a member of the device object, never a subsystem id.
    if (id == QLatin1String("name"))
        return std::nullopt;
    return lookup({vendorID.toStdString(), "devices", deviceID.toStdString(), id.toStdString()});
}

} // namespace mavrel
