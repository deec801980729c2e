// Titles and description texts of the ATA attribute keys.
#include "mavrel/smart/ATASmartProcessing.h"

#include <unordered_map>

namespace mavrel::smart {

namespace {

// One table entry, kept as plain string literals so that no QString exists until table() converts
// it. The rows feed table(), and through it both the lookup and the count, as well as
// attributeDescriptionKeys(), so adding or dropping an attribute means editing one row. The rows
// in kRows fill these members by position, and all three have the same type: reordering the
// members here without reordering every row would compile and silently swap keys, titles and
// texts.
struct Row {
    // Matched exactly and with regard to case. Power-Off_Retract_Count finds the row titled Unsafe
    // Shutdowns, while Power-off_Retract_Count finds a different row without a title and ends up
    // as Power-off Retract Count. Odd spellings such as Offline_Seek_Performnce or Host_Reades_GiB
    // are part of the key as well: tidying one up would make a lookup with the present spelling
    // miss its row.
    const char* key;
    // Ends up in SmartDescription::name. It may differ completely from the key, as with
    // G-Sense_Error_Rate, which is shown as Shock Error Rate. An empty title is stored as it is
    // and replaced only in describeAttribute(), so code that calls attributeDescription() directly
    // has to cope with an empty name.
    const char* title;
    // May be empty whether or not the row has a title, as in the row for Unused_Rsvd_Blk_Cnt_Tot.
    // Nothing is derived in its place: describeAttribute() passes on the text of a found row
    // unchanged, and takes the text of the Unknown_Attribute row only for a key that has no row at
    // all.
    const char* info;
};

// An empty title means "derive it from the key".
const Row kRows[] = {
    {"Raw_Read_Error_Rate", "Raw Read Error Rate", "The rate of hardware read errors that occurred when reading data from the drive"},
    {"Throughput_Performance", "Throughput Performance", "The overall throughput performance of the drive; a falling value points to a developing problem"},
    {"Spin_Up_Time", "Spin-Up Time", "The average time the spindle needs to reach operating speed from a stop"},
    {"Start_Stop_Count", "Start/Stop Count", "The number of times the spindle motor has started and stopped"},
    {"Reallocated_Sector_Ct", "Reallocated Sector Count", "The number of reallocated sectors on the drive. Occurs when the drive finds errors and reallocates data to special reserved area"},
    {"Read_Channel_Margin", "Read Channel Margin", "The margin of the read channel while reading data"},
    {"Seek_Error_Rate", "Seek Error Rate", "The rate of errors the heads make while positioning over a track"},
    {"Seek_Time_Performance", "Seek Time Performance", "The average performance of head seek operations"},
    {"Power_On_Hours", "Time Powered On", "The number of hours this drive has been powered on throughout its lifetime"},
    {"Spin_Retry_Count", "Spin Retry Count", "The number of times the spindle needed another attempt to reach operating speed"},
    {"Calibration_Retry_Count", "Calibration Retry Count", "The number of times a recalibration of the heads had to be retried"},
    {"Power_Cycle_Count", "Power Cycle Count", "The number of complete power-on and power-off cycles of the drive"},
    {"Read_Soft_Error_Rate", "Read Soft Error Rate", "The rate of read errors that the drive corrected without data loss"},
    {"Program_Fail_Count_Chip", "Program Fail Count (Chip)", "Indicates a number of total flash chip program failures"},
    {"Erase_Fail_Count_Chip", "Erase Fail Count (Chip)", "Indicates a number of flash erase command failures"},
    {"Wear_Leveling_Count", "Wear Leveling Count", "Indicates the woorst case erase count"},
    {"Used_Rsvd_Blk_Cnt_Chip", "Used Reserved Block Count (Chip)", "The number of reserve blocks used on the flash chip with the most such blocks"},
    {"Used_Rsvd_Blk_Cnt_Tot", "Used Reserved Block Count (Total)", "The number of reserve blocks used across all flash chips"},
    {"Unused_Rsvd_Blk_Cnt_Tot", "Unused Reserved Block Count (Total)", ""},
    {"Program_Fail_Cnt_Total", "Program Fail Count (Total)", "Indicates a number of total flash program failures"},
    {"Erase_Fail_Count_Total", "Erase Fail Count (Total)", "The total number of flash erase command failures"},
    {"Runtime_Bad_Block", "Runtime Bad Blocks", "The number of blocks that turned bad while the drive was in use"},
    {"End-to-End_Error", "End-to-End Errors", "The number of parity errors in the data path between the host and the drive media"},
    {"Reported_Uncorrect", "Reported Uncorrectable Errors", "The number of errors that could not be recovered using hardware error correction"},
    {"Command_Timeout", "Command Timeouts", "The number of operations that were aborted because they took too long"},
    {"High_Fly_Writes", "High Fly Writes", "The number of writes done while the head flew outside its normal height"},
    {"Airflow_Temperature_Cel", "Airflow Temperature", "Indicates the temperature of the air inside the disk enclosure. The value is not actual temperature, but a 0-100 threshold where zero is bad and larger value is better"},
    {"G-Sense_Error_Rate", "Shock Error Rate", "The number of errors caused by external shock or vibration"},
    {"Power-Off_Retract_Count", "Unsafe Shutdowns", "Indicates the total number of unsafe power off events."},
    {"Load_Cycle_Count", "Load Cycle Count", "The number of times the heads were moved into and out of the parking position"},
    {"Temperature_Celsius", "Temperature", "The internal temperature of the drive."},
    {"Hardware_ECC_Recovered", "Hardware ECC Recovered", "The number of errors corrected by the drive's hardware error correction"},
    {"Reallocated_Event_Count", "Reallocation Event Count", "The number of attempts to move data from bad sectors to spare sectors"},
    {"Current_Pending_Sector", "Current Pending Sector Count", "Indicates the current count of unstable sectors that are waiting to be remapped. The value will decrease when some of these sectors are read successfully again"},
    {"Offline_Uncorrectable", "Offline Uncorrectable Sectors", "The number of sectors the drive could not read during its offline scan"},
    {"UDMA_CRC_Error_Count", "Interface CRC Error Count", "The number of transfer errors on the cable between the drive and the host"},
    {"Multi_Zone_Error_Rate", "Multi-Zone Error Rate", "The rate of errors found while writing data"},
    {"Soft_Read_Error_Rate", "Soft Read Error Rate", "The rate of off-track errors while reading"},
    {"Data_Address_Mark_Errs", "Data Address Mark Errors", "The number of errors in the address marks of the data"},
    {"Run_Out_Cancel", "Run Out Cancel", "The number of errors found by error correction that could not be fixed in time"},
    {"Soft_ECC_Correction", "Soft ECC Corrections", "The number of errors corrected by the drive's software error correction"},
    {"Thermal_Asperity_Rate", "Thermal Asperity Rate", "The rate of errors caused by heat spikes when the head touches the platter"},
    {"Flying_Height", "Flying Height", "The height of the heads above the platter surface"},
    {"Spin_High_Current", "", ""},
    {"Spin_Buzz", "Spin Buzz", "The number of buzz routines needed to spin up the drive"},
    {"Offline_Seek_Performnce", "", ""},
    {"Disk_Shift", "Disk Shift", "The distance the platters have moved relative to the spindle"},
    {"Loaded_Hours", "Loaded Hours", "The time the heads spent loaded over the platters"},
    {"Load_Retry_Count", "Load Retry Count", "The number of times loading the heads had to be retried"},
    {"Load_Friction", "Load Friction", "The resistance met by the heads while they are loaded"},
    {"Load-in_Time", "Load-In Time", "The total time the heads spent in operating position"},
    {"Torq-amp_Count", "Torque Amplification Count", "The number of attempts to compensate for a change in platter speed"},
    {"Power-off_Retract_Count", "", ""},
    {"Head_Amplitude", "Head Amplitude", "The amplitude of head movement while seeking"},
    {"Available_Reservd_Space", "Available Reserved Space", "Reports the percentage of reserve blocks remaining"},
    {"Media_Wearout_Indicator", "Media Wearout Indicator", "The number of cycles the flash media has undergone. The normalized value declines linearly from 100 to 1"},
    {"Head_Flying_Hours", "Head Flying Hours", "The time the heads spent positioned over the platters"},
    {"Total_LBAs_Written", "Total LBAs Written", "The total number of logical blocks written by the host"},
    {"Total_LBAs_Read", "Total LBAs Read", "The total number of logical blocks read by the host"},
    {"Read_Error_Retry_Rate", "Read Error Retry Rate", "The number of errors met while reading data from the media"},
    {"Free_Fall_Sensor", "Free Fall Events", "The number of free-fall events the drive detected"},
    {"Initial_Bad_Block_Count", "Bad Block Count (Initial)", "The number of bad blocks found when the drive was made"},
    {"Bad_Block_Count", "Bad Block Count", "The number of blocks marked bad by the drive"},
    {"Spare_Block_Count", "Spare Block Count", "The number of spare blocks the drive holds for replacing bad ones"},
    {"Max_Erase_Count", "Maximum Erase Count", "The highest erase count of any flash block"},
    {"Average_Erase_Count", "Average Erase Count", "The average erase count of the flash blocks"},
    {"Later_Bad_Block_Count", "Bad Block Count (Later)", "The number of blocks that turned bad after the drive was made"},
    {"SSD_Protect_Mode", "SSD Protect Mode", "Whether the drive has entered its protective mode"},
    {"SATA_PHY_Err_Ct", "SATA PHY Error Count", "The number of errors on the physical SATA link"},
    {"Host_Writes_GiB", "Host Writes", "The amount of data written by the host"},
    {"Host_Reades_GiB", "Host Reads", "The amount of data read by the host"},
    {"Host_Reads_MiB", "Host Reads (MiB)", "The amount of data read by the host"},
    {"Host_Writes_MiB", "Host Writes (MiB)", "The amount of data written by the host"},
    {"Grown_Failing_Block_Ct", "Grown Failing Block Count", "The number of blocks that failed after the drive was made"},
    {"Program_Fail_Count", "Program Fail Count", "Indicates the number of flash program failures"},
    {"Erase_Fail_Count", "Erase Fail Count", "The number of flash erase command failures"},
    {"Unexpect_Power_Loss_Ct", "Unexpected Power Loss Count", "The number of occurences of unexpected power loss"},
    {"Non4k_Aligned_Access", "", ""},
    {"SATA_Iface_Downshift", "SATA Interface Downshift", "The number of times the link speed was lowered"},
    {"Factory_Bad_Block_Ct", "Factory Bad Block Count", "The number of bad blocks found at the factory"},
    {"Percent_Lifetime_Used", "", ""},
    {"Write_Error_Rate", "", ""},
    {"Success_RAIN_Recov_Cnt", "Successful RAIN Recoveries", "The number of data recoveries made through the drive's internal redundancy"},
    {"Total_Host_Sector_Write", "Total Host Sector Writes", "The number of sectors written by the host"},
    {"Host_Program_Page_Count", "Host Program Page Count", "The number of flash pages programmed for the host"},
    {"Bckgnd_Program_Page_Cnt", "", ""},
    {"Perc_Rated_Life_Used", "", ""},
    {"Reallocate_NAND_Blk_Cnt", "", ""},
    {"Ave_Block-Erase_Count", "", ""},
    {"Unused_Reserve_NAND_Blk", "", ""},
    {"SATA_Interfac_Downshift", "SATA Interface Downshift", "The number of times the link speed was lowered"},
    {"Error_Correction_Count", "", ""},
    {"Reallocated_Block_Count", "", ""},
    {"Reserved_Block_Count", "", ""},
    {"Command_Timeouts", "", ""},
    {"Cumulativ_Corrected_ECC", "", ""},
    {"Percent_Lifetime_Remain", "", ""},
    {"Retired_Block_Count", "Retired Block Count", "The number of blocks taken out of service"},
    {"Power_On_Hours_and_Msec", "", ""},
    {"Unknown_SandForce_Attr", "Unknown Controller Attribute", ""},
    {"Reserve_Block_Count", "Reserve Block Count", "The number of reserve blocks left for replacing bad ones"},
    {"SSD_Life_Left", "SSD Life Left", ""},
    {"Lifetime_Writes_GiB", "Lifetime Writes", "The amount of data the drive has written during its lifetime"},
    {"Lifetime_Reads_GiB", "Lifetime Reads", "The amount of data the drive has read during its lifetime"},
    {"Gigabytes_Erased", "", ""},
    {"Wear_Range_Delta", "", ""},
    {"IO_Error_Detect_Code_Ct", "", ""},
    {"Temperature_Celsiusminmax", "", ""},
    {"ECC_Uncorr_Error_Count", "", ""},
    {"Uncorrectable_Sector_Ct", "", ""},
    {"SATA_CRC_Error_Count", "SATA CRC Error Count", "The number of transfer errors on the SATA link"},
    {"Unc_Soft_Read_Err_Rate", "", ""},
    {"Soft_ECC_Correct_Rate", "", ""},
    {"Life_Curve_Status", "Life Curve Status", "Current state of drive health based upon the Life Curve"},
    {"SandForce_Internal", "Controller Internal", ""},
    {"SuperCap_Health", "Supercapacitor Condition", "The condition of the capacitor that protects data on power loss"},
    {"Not_In_Use", "Not in Use", ""},
    {"SATA_Phy_Error_Count", "SATA PHY Errors", "The number of errors on the physical SATA link"},
    {"Bad_Blk_Ct_Erl/Lat", "", ""},
    {"MaxAvgErase_Ct", "Maximum/Average Erase Count", "The highest and the average erase count of the flash blocks"},
    {"Unknown_Attribute", "Unknown Attribute", ""},
    {"Unsafe_Shutdown_Count", "Unsafe Shutdown Count", "The number of times the drive lost power without being shut down"},
    {"CRC_Error_Count", "CRC Error Count", "The number of transfer errors detected by the checksum"},
    {"Flash_Writes_GiB", "", ""},
    {"Total_Erase_Count", "Total Erase Count", "The number of flash block erase operations"},
    {"Program_Failure_Blk_Ct", "", ""},
    {"Erase_Failure_Blk_Ct", "Erase Failure Block Count", "The number of blocks retired because an erase on them failed"},
    {"Read_Failure_Blk_Ct", "Read Failure Block Count", "The number of blocks retired because a read on them failed"},
    {"Read_Sectors_Tot_Ct", "Read Sectors (Total)", ""},
    {"Write_Sectors_Tot_Ct", "Written Sectors (Total)", ""},
    {"Read_Commands_Tot_Ct", "Read Commands (Total)", ""},
    {"Write_Commands_Tot_Ct", "Write Commands (Total)", ""},
    {"Error_Bits_Flash_Tot_Ct", "", ""},
    {"Corr_Read_Errors_Tot_Ct", "", ""},
    {"Bad_Block_Full_Flag", "Bad Block Full Flag", ""},
    {"Max_PE_Count_Spec", "", ""},
    {"Min_Erase_Count", "Minimum Erase Count", ""},
    {"Remaining_Lifetime_Perc", "Remaining Lifetime (Percentage)", ""},
    {"Indilinx_Internal", "Controller Internal", ""},
    {"SATA_Error_Ct_CRC", "SATA Errors (CRC)", ""},
    {"SATA_Error_Ct_Handshake", "SATA Errors (Handshake)", ""},
    {"Lifetime_Writes", "Lifetime Writes", ""},
    {"Avail_OP_Block_Count", "Over-Provisioning Blocks", ""},
    {"Pwr_Cycle_Ct_Unplanned", "Unplanned Power Cycles", ""},
    {"Total_Unc_NAND_Reads", "", ""},
    {"Total_Prog_Failures", "", ""},
    {"Total_Erase_Failures", "", ""},
    {"Total_Unc_Read_Failures", "", ""},
    {"Host_Reads_GiB", "", ""},
    {"Max_Rated_PE_Count", "Rated Program/Erase Cycles", ""},
    {"Pages_Requiring_Rd_Rtry", "", ""},
    {"Snmple_Retry_Attempts", "Simple Retry Attempts", ""},
    {"Adaptive_Retry_Attempts", "Adaptive Retry Attempts", ""},
    {"RAID_Recovery_Count", "RAID Recovery Count", ""},
    {"In_Warranty", "In Warranty", ""},
    {"DAS_Polarity", "DAS Polarity", ""},
    {"Partial_Pfail", "", ""},
    {"Write_Throttling", "Write Throttling", ""},
    {"Total_NAND_Prog_Ct_GiB", "", ""},
    {"Total_NAND_Read_Ct_GiB", "", ""},
    {"Total_Blocks_Erased", "Total Blocks Erased", ""},
    {"Factory_Bad_Block_Count", "", ""},
    {"Total_Read_Bits_Corr_Ct", "", ""},
    {"SATA_UNC_Count", "", ""},
    {"NAND_Reads_with_Retry", "", ""},
    {"Simple_Rd_Rtry_Attempts", "", ""},
    {"Adaptv_Rd_Rtry_Attempts", "", ""},
    {"Int_Data_Path_Prot_Unc", "", ""},
    {"SuperCap_Charge_Status", "", ""},
    {"SATA_PHY_Error_Count", "", ""},
    {"Erase_Count", "Erase Count", ""},
    {"Host_Writes", "", ""},
    {"Bad_Cluster_Table_Count", "", ""},
    {"Flash_ID", "", ""},
    {"Later_Bad_Block", "", ""},
    {"Unstable_Power_Count", "", ""},
    {"Write_Head", "Write Head", ""},
    {"Unknown_Innodisk_Attr", "", ""},
    {"Uncorr_RECORD_Count", "", ""},
    {"Uncorrectable_Error_Cnt", "Uncorrectable Errors", ""},
    {"Number_of_Pure_Spare", "", ""},
    {"Max_Erase_Count_of_Spec", "", ""},
    {"Runtime_Invalid_Blk_Cnt", "Runtime Invalid Blocks", ""},
    {"Host_Writes_32MiB", "", ""},
    {"Flash_Writes_32MiB", "", ""},
    {"Flash_Reads_32MiB", "", ""},
    {"Host_Reads_32MiB", "Host Reads (32 MiB)", ""},
    {"Total_Bad_Block_Count", "Total Bad Blocks", ""},
    {"RANGE_RECORD_Count", "Range Record Count", ""},
    {"Data_Log_Write_Count", "Data Log Writes", ""},
    {"Spares_Remaining_Perc", "Spares Remaining", ""},
    {"Later_Bad_Blk_Inf_R/W/E", "", ""},
    {"Valid_Spare_Block_Cnt", "", ""},
    {"Child_Pair_Count", "Child Pair Count", ""},
    {"Intel_Internal", "Vendor Internal", ""},
    {"Workld_Media_Wear_Indic", "Workload Media Wear", ""},
    {"Workld_Host_Reads_Perc", "Workload Host Reads", ""},
    {"Workload_Minutes", "Workload Minutes", ""},
    {"SATA_Downshift_Count", "SATA Downshift Count", ""},
    {"NAND_Writes_1GiB", "", ""},
    {"Power_Loss_Cap_Test", "Power Loss Capacitor Test", ""},
    {"Temperature_Case", "Case Temperature", ""},
    {"Temperature_Internal", "Internal Temperature", ""},
    {"Thermal_Throttle", "Thermal Throttling", ""},
    {"NAND_Writes_32MiB", "", ""},
    {"Halt_System/Flash_ID", "", ""},
    {"Firmware_Version_Info", "Firmware Version", ""},
    {"ECC_Fail_Record", "ECC Failure Record", ""},
    {"Avg/Max_Erase_Count", "Average/Maximum Erase Count", ""},
    {"Good/Sys_Block_Count", "", ""},
    {"Unknown_JMF_Attribute", "Unknown Controller Attribute", ""},
    {"Unknown_Plextor_Attrib", "Unknown Vendor Attribute", ""},
    {"ECC_Error_Rate", "ECC Error Rate", ""},
    {"Supercap_Status", "Supercapacitor Status", ""},
    {"Exception_Mode_Status", "Exception Mode Status", ""},
    {"POR_Recovery_Count", "Power-On Reset Recoveries", ""},
    {"SATA_Downshift_Ct", "SATA Downshift Count", ""},
    {"Thermal_Throttle_St", "Thermal Throttling Status", ""},
    {"Timed_Workld_Media_Wear", "Timed Workload Media Wear", ""},
    {"Timed_Workld_RdWr_Ratio", "Timed Workload Read/Write Ratio", ""},
    {"Timed_Workld_Timer", "Timed Workload Timer", ""},
    {"NAND_Writes", "NAND Writes", ""},
    {"Total_Write/Erase_Count", "Total Write/Erase Count", ""},
    {"Min_W/E_Cycle", "Minimum Write/Erase Cycles", ""},
    {"Min_Bad_Block/Die", "Minimum Bad Blocks per Die", ""},
    {"Maximum_Erase_Cycle", "Maximum Erase Cycles", ""},
    {"Total_Bad_Block", "Total Bad Blocks", ""},
    {"Avg_Write/Erase_Count", "Average Write/Erase Count", ""},
    {"SATA_CRC_Error", "SATA CRC Errors", ""},
    {"SATA_PHY_Error", "SATA PHY Errors", ""},
    {"Perc_Write/Erase_Count", "Write/Erase Count (Percentage)", ""},
    {"Perc_Avail_Resrvd_Space", "Reserved Space Left (Percentage)", ""},
    {"Total_NAND_Writes_GiB", "Total NAND Writes", ""},
    {"Perc_Write/Erase_Ct_BC", "Write/Erase Count (Percentage, BC)", ""},
    {"Total_Writes_GiB", "Total Writes", ""},
    {"Total_Reads_GiB", "Total Reads", ""},
    {"Total_SLC_Erase_Ct", "Total SLC Erase Count", ""},
    {"Max_SLC_Erase_Ct", "Maximum SLC Erase Count", ""},
    {"Min_SLC_Erase_Ct", "Minimum SLC Erase Count", ""},
    {"Average_SLC_Erase_Ct", "Average SLC Erase Count", ""},
    {"TLC_Writes_32MiB", "TLC Writes (32 MiB)", ""},
    {"SLC_Writes_32MiB", "SLC Writes (32 MiB)", ""},
    {"Raid_Recoverty_Ct", "RAID Recovery Count", ""},
    {"Not_Supported", "Not Supported", ""},
    {"ECC_Error_Count", "ECC Error Count", ""},
    {"Min_Spares_Remain_Perc", "Minimum Spares Remaining", ""},
    {"Added_Bad_Flash_Blk_Ct", "Added Bad Flash Blocks", ""},
    {"Total_Erase_Blocks_Ct", "Total Erased Blocks", ""},
    {"Proprietary_194", "Proprietary (194)", ""},
    {"Proprietary_9", "Proprietary (9)", ""},
    {"Proprietary_HWC", "Proprietary (HWC)", ""},
    {"Proprietary_MP", "Proprietary (MP)", ""},
    {"Proprietary_RtR", "Proprietary (RtR)", ""},
    {"Proprietary_RR", "Proprietary (RR)", ""},
    {"Proprietary_HFAll", "Proprietary (HF All)", ""},
    {"Proprietary_HF1st", "Proprietary (HF 1st)", ""},
    {"Proprietary_HF2nd", "Proprietary (HF 2nd)", ""},
    {"Proprietary_HF3rd", "Proprietary (HF 3rd)", ""},
    {"Proprietary_SFAll", "Proprietary (SF All)", ""},
    {"Proprietary_SF1st", "Proprietary (SF 1st)", ""},
    {"Proprietary_SF2nd", "Proprietary (SF 2nd)", ""},
    {"Proprietary_SF3rd", "Proprietary (SF 3rd)", ""},
    {"Fractional_Temperature", "Fractional Temperature", ""},
    {"Minimum_Spares_All_Zs", "", ""},
    {"Erase_Program_Cycles", "Erase/Program Cycles", ""},
    {"Remaining_Energy_Storg", "Remaining Energy Storage", ""},
    {"Power_On_Seconds", "Powered On", ""},
    {"Emerg_Retract_Cycle_Ct", "Emergency Retract Cycles", ""},
    {"Offline_Scan_UNC_SectCt", "Offline Scan Uncorrectable Sectors", ""},
    {"Write_Error_Count", "Write Error Count", ""},
    {"Detected_TA_Count", "Detected Thermal Asperities", ""},
    {"Transfer_Error_Rate", "Transfer Error Rate", ""},
    {"Power_On_Minutes", "Power On Time", ""},
    {"Power_On_Half_Minutes", "Powered on", ""},
    {"Temperature_Celsius_x10", "Temperature", "The current internal temperature of the drive"},
    {"Total_Pending_Sectors", "Total Pending Sectors", "The number of unstable sectors waiting to be remapped, counted so that it only grows"},
    {"Total_Offl_Uncorrectabl", "Total Offline Uncorrectable", ""},
    {"Helium_Level", "Helium Level", "The level of helium inside a sealed drive; a falling value means the seal is leaking"},
};

using Map = std::unordered_map<QString, SmartDescription>;

// Built in full on first use; a function-local static makes a concurrent first use safe.
const Map& table()
{
    // Filling the map inside a lambda lets the finished object be const from the start. Since
    // nothing is inserted or erased afterwards, the element pointers that attributeDescription()
    // gives out stay valid until static objects are destroyed at program exit. Should an
    // allocation throw while the map is being built, the static counts as uninitialized and the
    // next call builds it again.
    static const Map map = [] {
        Map m;
        // The row count follows from the size of the array, so it keeps up with new rows by
        // itself. This works only while kRows is a real array in this scope; for a pointer the
        // division would give a meaningless number. Reserving spares the loop repeated rehashing
        // and has no influence on what the map contains.
        m.reserve(sizeof(kRows) / sizeof(kRows[0]));
        // emplace() leaves an existing entry alone, so if two rows shared a key, the earlier one
        // would win and the later one would be dropped without notice. The map would then have
        // fewer entries than kRows has rows. All three literals are decoded as UTF-8, so a title
        // or text may contain characters outside ASCII.
        for (const auto& r : kRows)
            m.emplace(QString::fromUtf8(r.key), SmartDescription{QString::fromUtf8(r.title), QString::fromUtf8(r.info)});
        return m;
    }();
    // Callers must get a reference, because attributeDescription() returns a pointer into this
    // map. Returning the map by value would leave that pointer aimed at a destroyed temporary.
    return map;
}

} // namespace

// Plain lookup without any derived names. The null result lets a caller tell a key without a row
// from a row with an empty title, two cases that describeAttribute() treats differently. The
// pointer is borrowed from the shared table: the caller must not delete it, and it survives later
// lookups, since those do not change the map.
const SmartDescription* attributeDescription(const QString& key)
{
    // The reference matters here: a plain auto would copy the whole map on each call, and the
    // returned pointer would refer to the copy after its destruction.
    const auto& m = table();
    // find() reports a missing key without side effects, whereas operator[] would insert an empty
    // entry and does not even compile on a const map. An empty key needs no special treatment: no
    // row has one, so it is simply not found.
    auto it = m.find(key);
    // Takes the address of the value stored in the map, not of anything held by the iterator, so
    // it stays good after this function returns.
    return it == m.end() ? nullptr : &it->second;
}

// Counts distinct keys, because it asks the map and not the array. attributeDescriptionKeys()
// walks the rows instead and would list a repeated key twice, so comparing this number with the
// length of that list reveals a duplicate in kRows. When nothing has used the table yet, this call
// builds it completely.
std::size_t attributeDescriptionCount() { return table().size(); }

// Lists the keys in the order of kRows, from Raw_Read_Error_Rate to Helium_Level. The rows are
// read directly because an unordered_map has no defined iteration order, so a list made from the
// map could change between library versions. This also means the call does not cause the table to
// be built. The vector and its strings belong to the caller.
std::vector<QString> attributeDescriptionKeys()
{
    std::vector<QString> keys;
    // Uses the same UTF-8 decoding as table(), so each string returned here finds an entry when it
    // is passed to attributeDescription().
    for (const auto& r : kRows)
        keys.push_back(QString::fromUtf8(r.key));
    return keys;
}

// Builds a readable name from the key alone by three text replacements whose order matters. It
// does not consult the table, so it also works for keys that have no row. Program_Failure_Blk_Ct
// first becomes Program_Failure_Blk_Count and then Program Failure Blk Count. Capitals, hyphens
// and slashes are kept, so Ave_Block-Erase_Count gives Ave Block-Erase Count, and shortened words
// other than the two handled here, such as Blk or Cnt, pass through unchanged.
QString prettifiedAttributeName(const QString& key)
{
    // QString::replace() edits the string in place, so the work is done on a copy and the caller's
    // key stays intact.
    QString s = key;
    // Case-sensitive, but not limited to whole words: SectCt turns into SectCount, while Cnt and
    // the small letters in Sector are left alone. A key that already says Count does not contain
    // this pair of letters and is not altered.
    s.replace(QLatin1String("Ct"), QLatin1String("Count"));
    // Has to run before the next replacement, which looks for a space after Perc. In
    // Perc_Rated_Life_Used that space exists only once the underscores are gone. Each underscore
    // gives one space, so a doubled underscore would show as two.
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    // The space in the pattern restricts the match to Perc standing before another word.
    // Percent_Lifetime_Used therefore keeps its first word and gives Percent Lifetime Used, and a
    // Perc at the very end stays too: Workld_Host_Reads_Perc passed to this function gives Workld
    // Host Reads Perc.
    s.replace(QLatin1String("Perc "), QLatin1String(" "));
    return s;
}

// Combines lookup and derivation into a title and text for display, with three outcomes.
// Power_On_Hours has a full row, so its title Time Powered On and its text are returned as they
// stand. Gigabytes_Erased has a row without a title, so the title is derived as Gigabytes Erased
// and the text still comes from the row. A key without a row, say Foo_Ct, gets the derived title
// Foo Count and the text of the Unknown_Attribute row.
AttributeDescriptionLookup describeAttribute(const QString& key)
{
    AttributeDescriptionLookup out;
    // Tests only whether a row exists. A row with an empty title also takes this branch, which
    // keeps its own text from being replaced by the one for unknown attributes.
    if (const auto* d = attributeDescription(key)) {
        // May copy an empty title; the check after both branches deals with that.
        out.title = d->name;
        out.info = d->info;
    } else if (const auto* fallback = attributeDescription(QStringLiteral("Unknown_Attribute"))) {
        // Only the text is taken over. Copying the title of that row too would show every unlisted
        // attribute under the same name and keep the check below from deriving one from the key.
        // If the Unknown_Attribute row were ever removed, the lookup would give null, this branch
        // would be skipped and info would keep its default value.
        out.info = fallback->info;
    }
    // Placed after the branches because it serves two cases: a row that leaves its title empty,
    // and a key without a row, for which no title was set. The result can be empty only if the
    // derived name is, as for an empty key.
    if (out.title.isEmpty())
        out.title = prettifiedAttributeName(key);
    return out;
}

} // namespace mavrel::smart
