#pragma once
// The catalogue texts this library shows. With the string catalogue linked they come from it; otherwise
// from the same English defaults, so the library builds before the catalogue exists.
#include <QString>
#include <QtGlobal>

#if defined(MAVREL_SENSORS_WITH_STRINGS)
#include "mavrel/strings/Localized.h"
namespace mavrel::sensorTexts {
using L = ::mavrel::Localized;
}
#else
namespace mavrel::sensorTexts {
struct L {
    static QString n(const char* f, qint64 a) { return QString::fromUtf8(f).replace(QLatin1String("%d"), QString::number(a)); }
    static QString s(const char* f, const QString& a) { return QString::fromUtf8(f).replace(QLatin1String("%@"), a); }
    static QString generalUnknown() { return QStringLiteral("Unknown"); }
    static QString coolingCurrent() { return QStringLiteral("Current"); }
    static QString coolingMinimum() { return QStringLiteral("Minimum"); }
    static QString coolingMaximum() { return QStringLiteral("Maximum"); }
    static QString coolingTarget() { return QStringLiteral("Target"); }
    static QString coolingFanNumber(qint64 a) { return n("Fan #%d", a); }
    static QString sensorAcDc() { return QStringLiteral("AC/DC"); }
    static QString sensorAirflowLeft() { return QStringLiteral("Airflow Left"); }
    static QString sensorAirflowRight() { return QStringLiteral("Airflow Right"); }
    static QString sensorAirportWireless() { return QStringLiteral("Airport Wireless"); }
    static QString sensorAmbientAirNumbered(qint64 a) { return n("Ambient Air #%d", a); }
    static QString sensorAmbientLightProximity() { return QStringLiteral("Ambient Light Proximity"); }
    static QString sensorBatterySensorIndex(qint64 a) { return n("Battery Sensor #%d", a); }
    static QString sensorBlcProximity() { return QStringLiteral("BLC Proximity"); }
    static QString sensorCpuCoreIndex(qint64 a) { return n("CPU Core #%d", a); }
    static QString sensorCpuDieIndex(qint64 a) { return n("CPU #%d Die", a); }
    static QString sensorCpuDiePeciIndex(qint64 a) { return n("CPU #%d Die PECI", a); }
    static QString sensorCpuDiodeLetter(const QString& a) { return s("CPU %@ Diode", a); }
    static QString sensorCpuHeatsinkIndex(qint64 a) { return n("CPU #%d Heatsink", a); }
    static QString sensorCpuHeatsinkLetter(const QString& a) { return s("CPU %@ Heatsink", a); }
    static QString sensorCpuPeci() { return QStringLiteral("CPU PECI"); }
    static QString sensorCpuPeciIndex(qint64 a) { return n("CPU #%d PECI", a); }
    static QString sensorCpuProximity() { return QStringLiteral("CPU Proximity"); }
    static QString sensorCpuProximityIndex(qint64 a) { return n("CPU #%d Proximity", a); }
    static QString sensorCpuSystemAgent() { return QStringLiteral("CPU System Agent"); }
    static QString sensorDimmProximityIndexOnRiser(qint64 a) { return n("DIMM Proximity #%d (On Riser)", a); }
    static QString sensorFbdimmRiserOutgoingAir(const QString& a) { return s("FBDIMM Riser %@ Outgoing Air", a); }
    static QString sensorFbdimmRiserSlotAmbIc(const QString& a, qint64 b)
    {
        return QStringLiteral("FBDIMM Riser %1 Slot %2 AMB IC").arg(a).arg(b);
    }
    static QString sensorFbdimmRiserVrArea(const QString& a) { return s("FBDIMM Riser %@ VR Area", a); }
    static QString sensorGpuDieIndex(qint64 a) { return n("GPU #%d Die", a); }
    static QString sensorGpuHeatsinkIndex(qint64 a) { return n("GPU #%d Heatsink", a); }
    static QString sensorGpuProximityIndex(qint64 a) { return n("GPU #%d Proximity", a); }
    static QString sensorHeatpipeIndex(qint64 a) { return n("Heatpipe #%d", a); }
    static QString sensorIntegratedGpu() { return QStringLiteral("Integrated GPU"); }
    static QString sensorLcdSkin() { return QStringLiteral("LCD Module"); }
    static QString sensorLeftFinStack() { return QStringLiteral("Left Fin Stack"); }
    static QString sensorLogicBoardProximity() { return QStringLiteral("Logic Board Proximity"); }
    static QString sensorMemoryControllerHub() { return QStringLiteral("Memory Controller Hub"); }
    static QString sensorMemoryControllerHubHeatsink() { return QStringLiteral("Memory Controller Hub Heatsink"); }
    static QString sensorMemoryProximity() { return QStringLiteral("Memory Proximity"); }
    static QString sensorNorthbridgeDie() { return QStringLiteral("Northbridge Die"); }
    static QString sensorNorthbridgeProximityIndex(qint64 a) { return n("Northbridge Proximity #%d", a); }
    static QString sensorOpticalDriveProximity() { return QStringLiteral("Optical Drive Proximity"); }
    static QString sensorPalmRestIndex(qint64 a) { return n("Palm Rest #%d", a); }
    static QString sensorPlatformControllerHub() { return QStringLiteral("Platform Controller Hub"); }
    static QString sensorPlatformControllerHubDie() { return QStringLiteral("Platform Controller Hub Die"); }
    static QString sensorPlatformControllerHubProximity() { return QStringLiteral("Platform Controller Hub Proximity"); }
    static QString sensorPsuProximityIndex(qint64 a) { return n("Power Supply Proximity #%d", a); }
    static QString sensorRightFinStack() { return QStringLiteral("Right Fin Stack"); }
    static QString sensorScreenProximity() { return QStringLiteral("Screen Proximity"); }
    static QString sensorSoDimmProximityIndex(qint64 a) { return n("SO-DIMM #%d Proximity", a); }
    static QString sensorSsdOutOfBandLetter(const QString& a) { return s("SSD Out-of-band %@", a); }
    static QString sensorSsdProximity() { return QStringLiteral("SSD Proximity"); }
    static QString sensorStorageProximityIndex(qint64 a) { return n("Storage Proximity #%d", a); }
    static QString sensorSystemAgentCore() { return QStringLiteral("System Agent Core"); }
    static QString sensorThunderboltLeftProximity() { return QStringLiteral("Thunderbolt Left Proximity"); }
    static QString sensorThunderboltRightProximity() { return QStringLiteral("Thunderbolt Right Proximity"); }
};
} // namespace mavrel::sensorTexts
#endif
