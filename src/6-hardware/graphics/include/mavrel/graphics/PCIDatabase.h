#pragma once
// The PCI name table: vendor, device and board names by their four-digit lower-case hexadecimal ids. It is
// loaded on demand and dropped again after a quiet spell, since it is needed only while GPUs are described.
// Loading checks the table's text and notes where each vendor's object lies; a lookup reads the members on its
// path in place and decodes only the name it answers (a drive needs one vendor's name, not thousands of objects).
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace mavrel {

class PCIDatabase : public std::enable_shared_from_this<PCIDatabase> {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr double idleSeconds = 10.0;

    // A table over the one built into the program.
    static std::shared_ptr<PCIDatabase> builtIn();
    // A table read from `path` (a file or a ":/" resource); `clock` replaces the steady clock in tests.
    static std::shared_ptr<PCIDatabase> make(QString path, Clock clock = {});

    // Loads the table if needed and restarts the idle countdown.
    void loadParser();
    std::optional<QString> findVendor(const QString& id);
    std::optional<QString> findDevice(const QString& id, const QString& vendorID);
    std::optional<QString> findSubsystem(const QString& id, const QString& vendorID, const QString& deviceID);

    // Drops the table when it has been idle for idleSeconds (what the countdown does when it runs out).
    void dropIfIdle();
    bool isLoaded() const;
    int loadCount() const; // load attempts so far

private:
    PCIDatabase(QString path, Clock clock);
    std::optional<QString> lookup(std::initializer_list<std::string> path);
    void scheduleDrop();

    // The loaded table: its text, checked whole, and where each vendor's object lies in it.
    struct Table {
        QByteArray text;
        std::map<std::string, std::pair<qsizetype, qsizetype>, std::less<>> vendors; // offset, length
    };

    QString path_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::optional<Table> db_;
    std::chrono::steady_clock::time_point lastUse_{};
    int loads_ = 0;
    bool dropScheduled_ = false;
};

// A PCI id as the table keys it: four lower-case hexadecimal digits.
QString pciIdText(quint32 id);

} // namespace mavrel
