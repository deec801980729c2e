#pragma once
// The application's one description of the machine it runs on, built once, completely, off the GUI thread,
// and only read afterwards.
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mavrel {

class SystemInfo {
public:
    struct CPUCore {
        enum class Kind { efficiency, performance, unknown };
        QString model;
        Kind kind = Kind::unknown;
        std::optional<qint64> index;

        QString localizedName() const;
        static QString rawValue(Kind k);
        static std::optional<Kind> kindFromRawValue(const QString& raw);
        static QString name(Kind k);
    };

    struct OriginRow {
        QStringList codes;
        QString text;
    };

    // A description of the given platform, built now (registry walks and file reads: off the GUI thread).
    static std::unique_ptr<SystemInfo> build(SystemPlatform platform);

    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    // Fields, in declaration order.
    std::optional<QString> modelIdentifier;
    std::optional<QString> serialNumber;
    std::optional<QString> modelName;
    std::optional<QString> manufactureTimeDescription;
    QString cpuName;
    QString osVersion;
    std::optional<QString> hostName;
    QString ramSizeString;
    quint64 ramSize = 0;
    QString releaseDate;
    int releaseYear = 2010;
    QString manufactureDate;
    QString manufactureOrigin;
    bool isLegacySMC = false;
    std::optional<qint32> coreNumber;
    std::optional<qint32> physicalCoreNumber;
    QString cpuModel;
    QString model;
    bool isAppleCPU = false;
    std::vector<CPUCore> cpuCores;
    const std::vector<OriginRow> originMap;

    // The readers the construction calls; each returns a value or nothing and never throws.
    bool getIsAppleCPU() const;
    bool getIsLegacySMC() const;
    std::vector<CPUCore> getCPUCores() const;
    std::pair<QString, QString> getLogicBoardManufactureInfo() const;
    std::pair<QString, QString> getManufactureInfo() const;
    std::optional<QString> getSerialNumber() const;
    std::optional<QString> getModelName() const;
    std::optional<platform::RegistryHandle> armRegistryEntry(const QString& name) const;
    std::optional<QString> getARMProductName() const;
    std::optional<QString> getManufactureTimeDescription() const;
    QString getCPUName() const;
    std::optional<qint32> getCoreNumber() const;
    std::optional<qint32> getPhysicalCoreNumber() const;
    std::pair<quint64, QString> getRAMSize() const;
    QString getOSVersion() const;
    std::optional<QString> getHostName() const;
    std::optional<QDateTime> getReleaseDate() const;
    QString getModel() const;
    QString marketingNamesSuffix() const;
    std::optional<QString> getModelIdentifier() const;

    // Kernel variables by name over a source (the plain forms use the shared source).
    static std::optional<QString> sysctlString(const QString& name);
    static std::optional<qint64> sysctlInteger(const QString& name);
    static std::optional<tolvane::Date> sysctlDate(const QString& name);
    static std::optional<QString> sysctlString(const platform::SysctlSource& source, const QString& name);
    static std::optional<qint64> sysctlInteger(const platform::SysctlSource& source, const QString& name);
    static std::optional<tolvane::Date> sysctlDate(const platform::SysctlSource& source, const QString& name);

    // Pure rules, open for tests.
    static QString macOSName(qint64 major, qint64 minor);
    // The build of a "Version 14.2.1 (Build 23C71)" text: its last blank-separated word without surrounding
    // punctuation ("23C71"); the whole text so trimmed when it has no blank.
    static QString operatingSystemBuild(const QString& versionString);
    static QString cleanedCPUName(const QString& brand);
    static std::optional<QString> timeDescriptionFromModelName(const std::optional<QString>& modelName);
    static bool machineIsArm64(const std::optional<QByteArray>& machineField);
    static std::vector<OriginRow> makeOriginMap();
    static QString originFor(const QString& serial, const std::vector<OriginRow>& map);
    // The unit serial's date and origin, or nothing when the logic board's serial has to decide.
    static std::optional<std::pair<QString, QString>> decodeUnitSerial(const std::optional<QString>& serial,
                                                                       const std::vector<OriginRow>& map, int releaseYear);
    static std::pair<QString, QString> decodeLogicBoardSerial(const std::optional<QByteArray>& mlbSerial,
                                                              const std::vector<OriginRow>& map);
    // Sorts and numbers the cores as the cluster rule says.
    static std::vector<CPUCore> orderedCores(std::vector<CPUCore> cores);
    static CPUCore::Kind coreKind(const tolvane::Json& properties);
    static qint64 coreIndex(const tolvane::Json& properties);
    static QString coreModel(const tolvane::Json& properties);

    const SystemPlatform& platform() const { return platform_; }
    // The record as JSON, for inspection.
    tolvane::Json toJson() const;

private:
    explicit SystemInfo(SystemPlatform platform);
    void construct();
    std::optional<tolvane::Json> platformExpertProperties() const;
    bool serialFollowsMakerFormat() const;
    std::optional<QString> lastResortName() const;

    SystemPlatform platform_;
};

} // namespace mavrel
