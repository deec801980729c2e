#include "mavrel/graphics/PCIDatabase.h"

#include "tolvane/Dispatch.h"
#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QFile>

#include <malloc.h>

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
                const QByteArray bytes = file.readAll();
                Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
                if (j.is_object())
                    db_ = std::move(j);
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
    std::optional<Json> dropped;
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
    if (dropped) {
        dropped.reset();
        // The table was parsed on a worker thread, so its many small blocks sat in that thread's heap, which free()
        // does not shrink: hand the pages back (about 12 MB resident).
        ::malloc_trim(0);
        return;
    }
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
    if (!db_)
        return std::nullopt;
    const Json* node = &*db_;
    for (const std::string& key : path) {
        if (!node->is_object())
            return std::nullopt;
        auto it = node->find(key);
        if (it == node->end())
            return std::nullopt;
        node = &*it;
    }
    if (!node->is_object())
        return std::nullopt;
    auto name = node->find("name");
    if (name == node->end() || !name->is_string())
        return std::nullopt;
    return QString::fromStdString(name->get<std::string>());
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
