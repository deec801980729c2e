#pragma once
// The prefix under which every /sys, /proc, /etc, /dev and /var path of the platform layer is read.
// The process default is "/" (the real machine); tests and `mavrel-inspect --root` point it at a fixture tree.
// Only code builds paths: a SystemRoot never turns outside text into a path on its own.
#include <QString>

namespace mavrel::platform {

class SystemRoot {
public:
    // The real machine.
    SystemRoot();
    // A tree whose top is `prefix` (e.g. a fixture folder); an empty prefix means "/".
    explicit SystemRoot(const QString& prefix);

    const QString& prefix() const { return prefix_; }
    bool isRealMachine() const { return prefix_ == QLatin1String("/"); }

    // Maps an absolute system path ("/sys/class/dmi/id") into this root.
    QString path(const QString& absolute) const;

    // The process-wide default used by the shared instances of the stand-ins. Thread-safe.
    static SystemRoot current();
    static void setCurrent(const SystemRoot& root);

    bool operator==(const SystemRoot& other) const { return prefix_ == other.prefix_; }

private:
    QString prefix_;
};

// Points the process default at another root for the lifetime of a test scope, then restores it.
class ScopedSystemRoot {
public:
    explicit ScopedSystemRoot(const SystemRoot& root);
    ~ScopedSystemRoot();
    ScopedSystemRoot(const ScopedSystemRoot&) = delete;
    ScopedSystemRoot& operator=(const ScopedSystemRoot&) = delete;

private:
    SystemRoot previous_;
};

} // namespace mavrel::platform
