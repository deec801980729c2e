/*
 * Keeps two fixed catalogues of temperature sensor keys, one for Apple and one for Intel
 * processors, and turns their rows into TemperatureSensor values. Each catalogue is built once, on
 * first use, and not changed afterwards. ARMTemperatureSensor and LegacyTemperatureSensor objects
 * hold an index into their catalogue and read key, name and group through it. fromRawValue() leads
 * from a key to such an object and makeSensor() from there to a self-contained sensor. The end of
 * the file decodes raw bytes into a temperature, by a different format for each processor family.
 */
#include "mavrel/sensors/TemperatureCatalogues.h"

#include "SensorTexts.h"

#include <functional>

namespace mavrel {

using sensorTexts::L;
using G = SensorGroup;
using S = SensorSubgroup;

namespace {

// ---- Apple processors ----

struct ArmRow {
    // Both texts are string literals, so the pointers stay valid for the whole run and copying a
    // row is cheap.
    const char* raw;
    const char* name;
    SensorGroup group;
};

// The order of the calls fixes each row's index and with it the order of allCases(). Several keys
// share one name, so the key, not the name, tells sensors apart.
std::vector<ArmRow> buildArmRows()
{
    std::vector<ArmRow> rows;
    // Writes one row per key, all with the same name and group: the call for TR1l and TR2l adds
    // two "Trackpad Sensor" rows.
    auto add = [&](std::initializer_list<const char*> keys, const char* name, SensorGroup group) {
        for (const char* k : keys)
            rows.push_back({k, name, group});
    };
    add({"TR1b", "TR2b", "TR3b", "TR4b", "TR5b", "TR6b", "TR7b", "TR8b"}, "Power Manager Die", G::psu);
    add({"TR1d", "TR2d", "TR3d", "TR4d", "TR5d"}, "Die Sensor", G::enclosure);
    add({"TP1d", "TP2d", "TP3d", "TP4d", "TP5d", "TP6d", "TP7d", "TP8d"}, "Unknown Sensor", G::enclosure);
    add({"TP1b", "TP2b", "TP3b", "TP4b", "TP5b", "TP6b", "TP7b", "TP8b"}, "Power Manager Board", G::logicBoard);
    add({"TP1w", "TP2w", "TP3w"}, "Wireless Proximity", G::airport);
    add({"TR1l", "TR2l"}, "Trackpad Sensor", G::palmRest);
    add({"Ts0i", "Ts1i", "Ts2i", "Ts3i", "Ts4i", "Ts5i"}, "SoC Sensor", G::soc);
    add({"Ta1i"}, "Neural Engine", G::soc);
    add({"Th0i", "Th1i", "Th2i"}, "Thunderbolt", G::thunderbolt);
    add({"Te0i", "Te1i", "Te2i", "Te3i", "Te4i", "Te5i", "Te6i", "Te7i"}, "E-Core Sensor", G::cpu);
    add({"Tp09", "Tp0T"}, "Efficiency Core", G::cpu);
    add({"Tp0i", "Tp1i", "Tp2i", "Tp3i", "Tp4i", "Tp5i", "Tp6i", "Tp7i", "Tp8i", "Tp9i", "Tp10i"}, "P-Core Sensor", G::cpu);
    add({"Tp01", "Tp05", "Tp0D", "Tp0H", "Tp0L", "Tp0P", "Tp0X", "Tp0b"}, "Performance Core", G::cpu);
    add({"Tg1i", "Tg2i", "Tg3i", "Tg4i"}, "GPU Sensor", G::gpu);
    add({"Tg05", "Tg0D", "Tg0L", "Tg0T"}, "GPU", G::enclosure);
    add({"TG0B", "TG1B", "TG2B"}, "Battery Sensor", G::battery);
    add({"TG0V"}, "Battery Virtual", G::battery);
    add({"TG0C"}, "Charger Proximity", G::battery);
    add({"TG0H"}, "Battery Heatsink", G::battery);
    // TB1T and TB2T also occur in the Intel table with a name of their own, so a key identifies a
    // row only together with its catalogue.
    add({"TB1T", "TB2T"}, "Battery Sensor", G::enclosure);
    add({"TN0n", "TN1n", "TN2n"}, "SSD", G::storage);
    add({"TP1l"}, "Power Manager Die", G::psu);
    return rows;
}

// The static is initialised by the first caller, which C++ makes thread-safe. The vector is never
// resized later, so indexes and references into it stay valid.
const std::vector<ArmRow>& armRows()
{
    static const std::vector<ArmRow> rows = buildArmRows();
    return rows;
}

// ---- Intel processors ----


struct LegacyRow {
    // The identifier of the row. It equals raw except in the rows whose raw key contains a percent
    // sign, such as THA for "TH%A".
    const char* caseName;
    const char* raw;
    SensorGroup group;
    SensorSubgroup subgroup;
    // A function and not a finished text, so the name is fetched anew at each localizedName() call
    // and not frozen when the table is built.
    std::function<QString()> name;
    // Stays 0 until the last loop of buildLegacyRows() fills it in.
    uint32_t code = 0;
};

// Puts the key behind the general text for unknown, as in "... (TCaP)", so that unnamed sensors
// can be told apart in a list.
QString unknownName(const char* key) { return L::generalUnknown() + QStringLiteral(" (") + QLatin1String(key) + QLatin1Char(')'); }

// As in the Apple table, position is identity: the order of the calls below becomes the index of
// each LegacyTemperatureSensor. The helpers differ only in where the name comes from.
std::vector<LegacyRow> buildLegacyRows()
{
    std::vector<LegacyRow> rows;
    auto add = [&](const char* key, SensorGroup g, SensorSubgroup s, std::function<QString()> name) {
        rows.push_back({key, key, g, s, std::move(name)});
    };
    // The stored lambda keeps the pointer and not the characters, so text must outlive the table;
    // a string literal does. These names bypass the localised texts and always have the unknown
    // subgroup.
    auto fixed = [&](const char* caseName, const char* raw, SensorGroup g, const char* text) {
        rows.push_back({caseName, raw, g, S::unknown, [text] { return QString::fromUtf8(text); }});
    };
    // key is captured by value because the inner lambda is stored in the row and runs long after
    // this function has returned.
    auto unknown = [&](const char* key, SensorGroup g) { add(key, g, S::unknown, [key] { return unknownName(key); }); };
    // Numbers the keys upwards from first. Each lambda captures its own copy of n, so {"TC2c",
    // "TC3c"} with first = 3 gives core 3 and core 4; a capture by reference would leave the rows
    // with a dangling counter.
    auto indexed = [&](std::initializer_list<const char*> keys, qint64 first, QString (*fn)(qint64), SensorGroup g, SensorSubgroup s) {
        qint64 n = first;
        for (const char* k : keys) {
            add(k, g, s, [fn, n] { return fn(n); });
            ++n;
        }
    };

    indexed({"TA0P", "TA1P"}, 1, &L::sensorAmbientAirNumbered, G::ambient, S::unknown);
    add("TaLC", G::enclosure, S::unknown, [] { return L::sensorAirflowLeft(); });
    add("TaRC", G::enclosure, S::unknown, [] { return L::sensorAirflowRight(); });
    // These three calls number TC0c to TC3c from 1 to 4 without a gap. They are separate because
    // one call gives all its keys the same subgroup, and only TC1c is in cpuCores.
    indexed({"TC0c"}, 1, &L::sensorCpuCoreIndex, G::cpu, S::unknown);
    indexed({"TC1c"}, 2, &L::sensorCpuCoreIndex, G::cpu, S::cpuCores);
    indexed({"TC2c", "TC3c"}, 3, &L::sensorCpuCoreIndex, G::cpu, S::unknown);
    indexed({"TC0F"}, 1, &L::sensorCpuDieIndex, G::cpu, S::unknown);
    indexed({"TC0D"}, 1, &L::sensorCpuDieIndex, G::cpu, S::unknown);
    indexed({"TC0H"}, 1, &L::sensorCpuHeatsinkIndex, G::cpu, S::unknown);
    indexed({"TC0P"}, 1, &L::sensorCpuProximityIndex, G::cpu, S::unknown);
    add("TC0p", G::cpu, S::unknown, [] { return L::sensorCpuProximity(); });
    indexed({"Ts0P", "Ts1P"}, 1, &L::sensorPalmRestIndex, G::palmRest, S::unknown);
    add("TPCD", G::logicBoard, S::unknown, [] { return L::sensorPlatformControllerHubDie(); });
    // Case matters in keys: TC1C is core 1 here, while TC1c above is core 2.
    indexed({"TC1C", "TC2C", "TC3C", "TC4C", "TC5C", "TC6C", "TC7C", "TC8C"}, 1, &L::sensorCpuCoreIndex, G::cpu, S::cpuCores);
    indexed({"TB0T", "TB1T", "TB2T", "TB3T"}, 1, &L::sensorBatterySensorIndex, G::enclosure, S::unknown);
    indexed({"TG0D"}, 1, &L::sensorGpuDieIndex, G::gpu, S::gpuOne);
    indexed({"TG0H"}, 1, &L::sensorGpuHeatsinkIndex, G::gpu, S::gpuOne);
    indexed({"TG0P"}, 1, &L::sensorGpuProximityIndex, G::gpu, S::gpuOne);
    indexed({"TH0P", "TH1P", "TH2P", "TH3P"}, 1, &L::sensorStorageProximityIndex, G::storage, S::unknown);
    add("TL0P", G::screen, S::unknown, [] { return L::sensorScreenProximity(); });
    add("TW0P", G::airport, S::unknown, [] { return L::sensorAirportWireless(); });
    add("Tm0P", G::logicBoard, S::unknown, [] { return L::sensorLogicBoardProximity(); });
    indexed({"Tp0P", "Tp1P", "Tp2P", "Tp3P", "Tp4P", "Tp5P"}, 1, &L::sensorPsuProximityIndex, G::psu, S::unknown);
    add("TO0P", G::opticalDrive, S::unknown, [] { return L::sensorOpticalDriveProximity(); });
    add("TALP", G::ambient, S::unknown, [] { return L::sensorAmbientLightProximity(); });
    add("TCXC", G::cpu, S::unknown, [] { return L::sensorCpuPeci(); });
    add("TCXc", G::cpu, S::unknown, [] { return L::sensorCpuPeci(); });
    add("TCSc", G::cpu, S::unknown, [] { return L::sensorCpuSystemAgent(); });
    add("TCAH", G::cpu, S::unknown, [] { return L::sensorCpuHeatsinkLetter(QStringLiteral("A")); });
    add("TCAD", G::cpu, S::unknown, [] { return L::sensorCpuDiodeLetter(QStringLiteral("A")); });
    add("TCBH", G::cpu, S::unknown, [] { return L::sensorCpuHeatsinkLetter(QStringLiteral("B")); });
    add("TCBD", G::cpu, S::unknown, [] { return L::sensorCpuDiodeLetter(QStringLiteral("B")); });
    // This and the next two calls start at 2 because TC0P, TC0H and TC0D already took number 1 of
    // the same names further up.
    indexed({"TC1P"}, 2, &L::sensorCpuProximityIndex, G::cpu, S::unknown);
    indexed({"TC1H"}, 2, &L::sensorCpuHeatsinkIndex, G::cpu, S::unknown);
    indexed({"TC1D"}, 2, &L::sensorCpuDieIndex, G::cpu, S::unknown);
    // TC1F and TC1E use the same name function, so their numbers 1 and 2 are what keeps the names
    // distinct.
    indexed({"TC1F"}, 1, &L::sensorCpuDiePeciIndex, G::cpu, S::unknown);
    indexed({"TC0E"}, 1, &L::sensorCpuPeciIndex, G::cpu, S::unknown);
    indexed({"TC1E"}, 2, &L::sensorCpuDiePeciIndex, G::cpu, S::unknown);
    add("TCSA", G::cpu, S::unknown, [] { return L::sensorSystemAgentCore(); });
    add("TCGC", G::gpu, S::integratedGpu, [] { return L::sensorIntegratedGpu(); });
    add("TCGc", G::gpu, S::integratedGpu, [] { return L::sensorIntegratedGpu(); });
    add("Ts0S", G::enclosure, S::unknown, [] { return L::sensorLcdSkin(); });
    add("TM0P", G::memory, S::unknown, [] { return L::sensorMemoryProximity(); });
    add("TM1P", G::memory, S::unknown, [] { return L::sensorFbdimmRiserOutgoingAir(QStringLiteral("A")); });
    add("TM2P", G::memory, S::unknown, [] { return L::sensorFbdimmRiserVrArea(QStringLiteral("A")); });
    // Starts at 3 so that the number equals the digit in the key: TM3P shows 3 and TM8P shows 8.
    indexed({"TM3P", "TM4P", "TM5P", "TM6P", "TM7P", "TM8P"}, 3, &L::sensorDimmProximityIndexOnRiser, G::memory, S::unknown);
    add("TM9P", G::memory, S::unknown, [] { return L::sensorFbdimmRiserOutgoingAir(QStringLiteral("B")); });
    // The lower-case p makes these different sensors from TM0P to TM3P above.
    indexed({"TM0p", "TM1p", "TM2p", "TM3p"}, 1, &L::sensorSoDimmProximityIndex, G::memory, S::unknown);
    add("TM0S", G::memory, S::unknown, [] { return L::sensorFbdimmRiserSlotAmbIc(QStringLiteral("A"), 1); });
    add("TM1S", G::memory, S::unknown, [] { return L::sensorFbdimmRiserSlotAmbIc(QStringLiteral("A"), 2); });
    add("TM8S", G::memory, S::unknown, [] { return L::sensorFbdimmRiserSlotAmbIc(QStringLiteral("B"), 1); });
    add("TM9S", G::memory, S::unknown, [] { return L::sensorFbdimmRiserSlotAmbIc(QStringLiteral("B"), 2); });
    add("TMAP", G::memory, S::unknown, [] { return L::sensorFbdimmRiserVrArea(QStringLiteral("B")); });
    add("TN0D", G::logicBoard, S::unknown, [] { return L::sensorNorthbridgeDie(); });
    indexed({"TN0P", "TN1P"}, 1, &L::sensorNorthbridgeProximityIndex, G::logicBoard, S::unknown);
    add("TN0C", G::logicBoard, S::unknown, [] { return L::sensorMemoryControllerHub(); });
    add("TN0H", G::logicBoard, S::unknown, [] { return L::sensorMemoryControllerHubHeatsink(); });
    add("TP0D", G::logicBoard, S::unknown, [] { return L::sensorPlatformControllerHub(); });
    add("TP0P", G::logicBoard, S::unknown, [] { return L::sensorPlatformControllerHubProximity(); });
    indexed({"Th0H"}, 1, &L::sensorHeatpipeIndex, G::logicBoard, S::unknown);
    add("Th1H", G::logicBoard, S::finStack, [] { return L::sensorRightFinStack(); });
    add("Th2H", G::logicBoard, S::finStack, [] { return L::sensorLeftFinStack(); });
    add("Tb0P", G::logicBoard, S::unknown, [] { return L::sensorBlcProximity(); });
    add("Tp0C", G::psu, S::unknown, [] { return L::sensorAcDc(); });
    add("TTLD", G::thunderbolt, S::unknown, [] { return L::sensorThunderboltLeftProximity(); });
    add("TTRD", G::thunderbolt, S::unknown, [] { return L::sensorThunderboltRightProximity(); });
    add("TH0A", G::storage, S::unknown, [] { return L::sensorSsdProximity(); });
    add("TH1a", G::storage, S::unknown, [] { return L::sensorSsdOutOfBandLetter(QStringLiteral("A")); });
    add("TH1b", G::storage, S::unknown, [] { return L::sensorSsdOutOfBandLetter(QStringLiteral("B")); });
    // Keys without a name of their own; they are listed with the key shown in brackets.
    for (const char* k : {"TCaP", "TPM1", "TPM2", "TCHP", "TSMP"})
        unknown(k, G::logicBoard);
    unknown("TaLP", G::enclosure);
    unknown("TaRF", G::enclosure);
    unknown("TH0x", G::logicBoard);
    // The percent sign is an ordinary character to this code. fromRawValue() compares whole
    // strings, so "TH1A" does not find "TH%A", and localizedName() returns "Disk % (A)" unchanged.
    fixed("THA", "TH%A", G::storage, "Disk % (A)");
    fixed("THB", "TH%B", G::storage, "Disk % (B)");
    fixed("THC", "TH%C", G::storage, "Disk % (C)");
    fixed("TIP", "TI%P", G::thunderbolt, "Thunderbolt");
    fixed("TCc", "TC%c", G::cpu, "CPU Core %");
    fixed("TCC", "TC%C", G::cpu, "CPU Core %");
    fixed("TAP", "TA%P", G::ambient, "Ambient %");
    fixed("ThH", "Th%H", G::logicBoard, "Heatpipe %");
    fixed("TZC", "TZ%C", G::logicBoard, "Thermal Zone %");
    // The same four keys stand in the Apple table under another group, so a change to one table
    // does not reach the other.
    for (const char* k : {"Tg05", "Tg0D", "Tg0L", "Tg0T"})
        fixed(k, k, G::gpu, "GPU");

    // Runs after all rows are in, so no helper has to set the code. There is no fallback for an
    // invalid key as in TemperatureSensor, so keep each raw key at exactly four characters.
    for (auto& r : rows)
        r.code = fourCharCode(QLatin1String(r.raw));
    return rows;
}

// Built once on first use, like armRows(), and constant from then on.
const std::vector<LegacyRow>& legacyRows()
{
    static const std::vector<LegacyRow> rows = buildLegacyRows();
    return rows;
}

} // namespace

// ---- ARMTemperatureSensor ----

const std::vector<ARMTemperatureSensor>& ARMTemperatureSensor::allCases()
{
    // Element i carries index i, so the list has the order of the table.
    static const std::vector<ARMTemperatureSensor> all = [] {
        std::vector<ARMTemperatureSensor> a;
        for (int i = 0; i < int(armRows().size()); ++i)
            a.push_back(ARMTemperatureSensor(i));
        return a;
    }();
    return all;
}

// Linear search with an exact, case-sensitive comparison; an unknown or empty key gives nullopt.
std::optional<ARMTemperatureSensor> ARMTemperatureSensor::fromRawValue(const QString& raw)
{
    const auto& rows = armRows();
    for (int i = 0; i < int(rows.size()); ++i)
        if (raw == QLatin1String(rows[i].raw))
            return ARMTemperatureSensor(i);
    return std::nullopt;
}

// This and the next two accessors index without a check. They rely on index_ coming from a loop
// over the same table, as in allCases() and fromRawValue().
QString ARMTemperatureSensor::rawValue() const { return QLatin1String(armRows()[index_].raw); }
QString ARMTemperatureSensor::localizedName() const { return QLatin1String(armRows()[index_].name); }
SensorGroup ARMTemperatureSensor::group() const { return armRows()[index_].group; }
// The Apple table has no subgroups or descriptions, so these are filled with unknown and nullopt.
// The raw key becomes the sensor's id.
TemperatureSensor ARMTemperatureSensor::makeSensor() const
{
    return TemperatureSensor(localizedName(), group(), SensorSubgroup::unknown, std::nullopt, rawValue());
}

// ---- LegacyTemperatureSensor ----

const std::vector<LegacyTemperatureSensor>& LegacyTemperatureSensor::allCases()
{
    static const std::vector<LegacyTemperatureSensor> all = [] {
        std::vector<LegacyTemperatureSensor> a;
        for (int i = 0; i < int(legacyRows().size()); ++i)
            a.push_back(LegacyTemperatureSensor(i));
        return a;
    }();
    return all;
}

// The first matching row wins, so a second row with the same raw key could not be reached from
// here.
std::optional<LegacyTemperatureSensor> LegacyTemperatureSensor::fromRawValue(const QString& raw)
{
    const auto& rows = legacyRows();
    for (int i = 0; i < int(rows.size()); ++i)
        if (raw == QLatin1String(rows[i].raw))
            return LegacyTemperatureSensor(i);
    return std::nullopt;
}

QString LegacyTemperatureSensor::caseName() const { return QLatin1String(legacyRows()[index_].caseName); }
QString LegacyTemperatureSensor::rawValue() const { return QLatin1String(legacyRows()[index_].raw); }
// Calls the stored function each time, so the result is not cached.
QString LegacyTemperatureSensor::localizedName() const { return legacyRows()[index_].name(); }
SensorGroup LegacyTemperatureSensor::group() const { return legacyRows()[index_].group; }
SensorSubgroup LegacyTemperatureSensor::subgroup() const { return legacyRows()[index_].subgroup; }
uint32_t LegacyTemperatureSensor::code() const { return legacyRows()[index_].code; }
// Fixes the name at this moment: the sensor stores the text, not the function behind it.
TemperatureSensor LegacyTemperatureSensor::makeSensor() const
{
    return TemperatureSensor(localizedName(), group(), subgroup(), std::nullopt, rawValue());
}

// ---- LegacyTemperatureSensorReading ----

std::optional<double> LegacyTemperatureSensorReading::decode(const SMCBytes& raw, bool isAppleCPU)
{
    // The flag selects the byte format and must fit the machine the bytes were read on. Apple
    // processors use four bytes, and only this branch can give nullopt.
    if (isAppleCPU) {
        if (auto whole = intFromFLT(raw[0], raw[1], raw[2], raw[3]))
            return double(*whole);
        return std::nullopt;
    }
    // SP78 is a signed fixed-point number with eight fraction bits, so the bytes 0x2D 0x80 stand
    // for 45 + 128 / 256 = 45.5.
    return doubleFromSP78(raw[0], raw[1]);
}

LegacyTemperatureSensorReading::LegacyTemperatureSensorReading(const std::optional<SMCBytes>& raw, bool isAppleCPU)
{
    // Without raw bytes, current keeps its default from the class. Bytes that fail to decode give
    // 0, so a 0 here does not prove a measured zero.
    if (raw)
        current = decode(*raw, isAppleCPU).value_or(0);
}

} // namespace mavrel
