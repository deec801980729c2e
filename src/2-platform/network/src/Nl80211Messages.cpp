// nl80211 messages: interfaces, stations, survey, scan results, wiphys and the regulatory domain.
#include "mavrel/platform/network/NetlinkMessages.h"

#include "NetlinkReader.h"

#include <linux/genetlink.h>
#include <linux/nl80211.h>

#include <algorithm>
#include <map>

namespace mavrel::platform::netlink {

using namespace reader;

namespace {

// ---- nl80211 ----

bool parseRate(Span block, Reader& r, RateInfo& rate)
{
    // Both bitrate attributes are held until the walk ends, because they may arrive in either
    // order and the 32-bit one must win. The 16-bit field cannot carry more than 6553.5 Mbit/s.
    std::optional<uint32_t> rate32;
    std::optional<uint16_t> rate16;
    const bool ok = forEachAttribute(block, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_RATE_INFO_BITRATE32: rate32 = r.u32(v); break;
        case NL80211_RATE_INFO_BITRATE: rate16 = r.u16(v); break;
        // The MCS index is read through r and then dropped; the rate keeps only which generation
        // of MCS was reported.
        case NL80211_RATE_INFO_MCS: r.u8(v); rate.ht = true; break;
        case NL80211_RATE_INFO_VHT_MCS: r.u8(v); rate.vht = true; break;
        case NL80211_RATE_INFO_HE_MCS: r.u8(v); rate.he = true; break;
        case NL80211_RATE_INFO_EHT_MCS: r.u8(v); rate.eht = true; break;
        // The width attributes are flags, so presence alone sets the width. Taking the maximum
        // makes the result independent of their order: 80 followed by 40 still leaves 80.
        case NL80211_RATE_INFO_40_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 40); break;
        case NL80211_RATE_INFO_80_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 80); break;
        // An 80+80 channel counts as 160, the sum of its two halves.
        case NL80211_RATE_INFO_80P80_MHZ_WIDTH:
        case NL80211_RATE_INFO_160_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 160); break;
        case NL80211_RATE_INFO_320_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 320); break;
        default: break;
        }
    });
    // nl80211 counts bitrates in units of 100 kbit/s, so 8667 becomes 866.7 Mbit/s. With neither
    // attribute present, mbps keeps its default.
    if (rate32)
        rate.mbps = *rate32 / 10.0;
    else if (rate16)
        rate.mbps = *rate16 / 10.0;
    // The result covers only the walk over the block. Trouble with a single value shows in r.bad,
    // which parseStation checks for the whole message.
    return ok;
}

// Fills a local record and appends it only after the checks at the end, so a rejected message adds
// nothing to out. The station, survey, BSS and wiphy parsers follow the same pattern.
bool parseInterface(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Interface i;
    bool haveIndex = false;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: i.index = static_cast<int>(r.u32(v)); haveIndex = true; break;
        case NL80211_ATTR_IFNAME: i.name = Reader::text(v); break;
        case NL80211_ATTR_WIPHY: i.wiphy = r.u32(v); break;
        case NL80211_ATTR_IFTYPE: i.type = r.u32(v); break;
        case NL80211_ATTR_MAC:
            // A MAC address is exactly six bytes; any other length rejects the message instead of
            // storing a short or overlong address.
            if (v.n != 6) r.bad = true; else i.mac = Reader::bytes(v);
            break;
        case NL80211_ATTR_SSID:
            // An SSID is up to 32 bytes of any value, not necessarily text, so it is kept as raw
            // bytes. An empty one is accepted.
            if (v.n > 32) r.bad = true; else i.ssid = Reader::bytes(v);
            break;
        case NL80211_ATTR_WIPHY_FREQ: i.frequency = r.u32(v); break;
        case NL80211_ATTR_CHANNEL_WIDTH: i.channelWidth = r.u32(v); break;
        // The unit is mBm, a hundredth of a dBm: 2000 means 20 dBm. The cast restores the sign, so
        // 0xffffff9c becomes -100, which is -1 dBm.
        case NL80211_ATTR_WIPHY_TX_POWER_LEVEL: i.txPowerMbm = static_cast<int32_t>(r.u32(v)); break; // s32 in the kernel
        default: break;
        }
    });
    // Kernel interface indexes start at 1, so a missing, zero or negative one rejects the message.
    // Name, MAC, SSID and frequency may be absent.
    if (!ok || r.bad || !haveIndex || i.index <= 0)
        return false;
    out.interfaces.push_back(std::move(i));
    return true;
}

// The MAC identifies the station and is the one attribute that must be present; signal levels and
// rates stay unset when the driver does not report them.
bool parseStation(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Station s;
    bool haveMac = false, infoOk = true;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: s.index = static_cast<int>(r.u32(v)); break;
        case NL80211_ATTR_MAC:
            if (v.n != 6) r.bad = true; else { s.mac = Reader::bytes(v); haveMac = true; }
            break;
        case NL80211_ATTR_STA_INFO:
            // The nested walk shares r with the outer one, so a bad value at either depth rejects
            // the station. The call stands left of && so that it runs even after an earlier
            // failure, while that failure still sticks.
            infoOk = forEachAttribute(v, [&](uint16_t t, Span w) {
                switch (t) {
                // Signal levels are signed bytes in dBm: 0xc4 reads as -60.
                case NL80211_STA_INFO_SIGNAL: s.signal = r.s8(w); break;
                case NL80211_STA_INFO_SIGNAL_AVG: s.signalAverage = r.s8(w); break;
                case NL80211_STA_INFO_TX_BITRATE: {
                    // Each direction gets its own RateInfo, so width and generation flags of the
                    // transmit rate cannot leak into the receive rate.
                    RateInfo rate;
                    if (!parseRate(w, r, rate)) r.bad = true;
                    s.txRate = rate;
                    break;
                }
                case NL80211_STA_INFO_RX_BITRATE: {
                    RateInfo rate;
                    if (!parseRate(w, r, rate)) r.bad = true;
                    s.rxRate = rate;
                    break;
                }
                default: break;
                }
            }) && infoOk;
            break;
        default: break;
        }
    });
    if (!ok || !infoOk || r.bad || !haveMac)
        return false;
    out.stations.push_back(std::move(s));
    return true;
}

bool parseSurvey(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Survey s;
    // haveInfo records that the nested block was there at all. A message without it is rejected,
    // whereas a block lacking frequency or noise still yields an entry.
    bool infoOk = true, haveInfo = false;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: s.index = static_cast<int>(r.u32(v)); break;
        case NL80211_ATTR_SURVEY_INFO:
            haveInfo = true;
            infoOk = forEachAttribute(v, [&](uint16_t t, Span w) {
                switch (t) {
                case NL80211_SURVEY_INFO_FREQUENCY: s.frequency = r.u32(w); break;
                case NL80211_SURVEY_INFO_NOISE: s.noise = r.s8(w); break;
                // A flag without a value: its presence marks the channel the interface is
                // operating on.
                case NL80211_SURVEY_INFO_IN_USE: s.inUse = true; break;
                default: break;
                }
            }) && infoOk;
            break;
        default: break;
        }
    });
    if (!ok || !infoOk || r.bad || !haveInfo)
        return false;
    out.surveys.push_back(std::move(s));
    return true;
}

bool parseBss(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Bss b;
    bool infoOk = true, haveBssid = false;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: b.index = static_cast<int>(r.u32(v)); break;
        case NL80211_ATTR_BSS:
            infoOk = forEachAttribute(v, [&](uint16_t t, Span w) {
                switch (t) {
                case NL80211_BSS_BSSID:
                    if (w.n != 6) r.bad = true; else { b.bssid = Reader::bytes(w); haveBssid = true; }
                    break;
                case NL80211_BSS_FREQUENCY: b.frequency = r.u32(w); break;
                case NL80211_BSS_STATUS: b.status = r.u32(w); break;
                case NL80211_BSS_CAPABILITY: b.capability = r.u16(w); break;
                // The elements are stored as one undecoded run of bytes, so nothing inside them is
                // checked here.
                case NL80211_BSS_INFORMATION_ELEMENTS: b.informationElements = Reader::bytes(w); break;
                default: break;
                }
            }) && infoOk;
            break;
        default: break;
        }
    });
    // A message without the nested BSS block fails here too, since the BSSID can come only from
    // inside it.
    if (!ok || !infoOk || r.bad || !haveBssid)
        return false;
    out.bsses.push_back(std::move(b));
    return true;
}

// With a split dump the kernel spreads one wiphy over several messages. Each yields its own entry
// holding whatever that message carried, and mergeWiphys joins entries of equal index.
bool parseWiphy(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Wiphy w;
    bool haveIndex = false, nestedOk = true;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_WIPHY: w.index = r.u32(v); haveIndex = true; break;
        case NL80211_ATTR_WIPHY_NAME: w.name = Reader::text(v); break;
        case NL80211_ATTR_WIPHY_BANDS:
            // nestedOk is shared by all depths. In each assignment the walk runs first and the old
            // value is read afterwards, so a failure set by an inner walk survives when the outer
            // ones assign. Swapping the operands would skip walks after a failure.
            nestedOk = forEachAttribute(v, [&](uint16_t bandType, Span bandBlock) {
                Nl80211Band band;
                // In this nested list the attribute type is itself data: it is the band number.
                band.band = bandType;
                nestedOk = forEachAttribute(bandBlock, [&](uint16_t t, Span x) {
                    switch (t) {
                    case NL80211_BAND_ATTR_FREQS:
                        // The type of each entry is just its position in the array and is ignored.
                        nestedOk = forEachAttribute(x, [&](uint16_t, Span freqBlock) {
                            Nl80211Frequency f;
                            bool haveFreq = false;
                            nestedOk = forEachAttribute(freqBlock, [&](uint16_t ft, Span y) {
                                if (ft == NL80211_FREQUENCY_ATTR_FREQ) {
                                    f.frequency = r.u32(y);
                                    haveFreq = true;
                                } else if (ft == NL80211_FREQUENCY_ATTR_DISABLED) {
                                    f.disabled = true;
                                }
                            }) && nestedOk;
                            // An entry without a frequency could not be matched to a channel, so
                            // it is left out without rejecting the wiphy.
                            if (haveFreq)
                                band.frequencies.push_back(f);
                        }) && nestedOk;
                        break;
                    case NL80211_BAND_ATTR_HT_CAPA: band.ht = true; break;
                    case NL80211_BAND_ATTR_VHT_CAPA: band.vht = true; break;
                    case NL80211_BAND_ATTR_IFTYPE_DATA:
                        // HE and EHT are reported per group of interface types; one group with the
                        // PHY capability is enough to mark the whole band.
                        nestedOk = forEachAttribute(x, [&](uint16_t, Span ifData) {
                            nestedOk = forEachAttribute(ifData, [&](uint16_t it, Span) {
                                if (it == NL80211_BAND_IFTYPE_ATTR_HE_CAP_PHY)
                                    band.he = true;
                                else if (it == NL80211_BAND_IFTYPE_ATTR_EHT_CAP_PHY)
                                    band.eht = true;
                            }) && nestedOk;
                        }) && nestedOk;
                        break;
                    default: break;
                    }
                }) && nestedOk;
                w.bands.push_back(std::move(band));
            }) && nestedOk;
            break;
        default: break;
        }
    });
    if (!ok || !nestedOk || r.bad || !haveIndex)
        return false;
    out.wiphys.push_back(std::move(w));
    return true;
}

// Writes straight into out instead of a local record. A message without the country attribute
// leaves an earlier country in place and still counts as parsed.
bool parseRegulatory(Span attrs, Nl80211Messages& out)
{
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        if (type == NL80211_ATTR_REG_ALPHA2)
            out.regulatoryCountry = Reader::text(v);
    });
    return ok;
}

} // namespace

void parseNl80211Messages(const QByteArray& buffer, uint16_t familyId, Nl80211Messages& out)
{
    forEachMessage(buffer, out, [&](const nlmsghdr& h, Span body) {
        // Generic netlink puts the family id in the message type. Messages of other types are
        // passed over, not treated as errors.
        if (h.nlmsg_type != familyId)
            return true;
        // The generic header must fit before its first byte, the command, is read and the
        // attributes behind it are cut out.
        if (body.n < GENL_HDRLEN)
            return false;
        const uint8_t command = body.p[0];
        const Span attrs = tail(body, GENL_HDRLEN);
        switch (command) {
        case NL80211_CMD_NEW_INTERFACE: return parseInterface(attrs, out);
        case NL80211_CMD_NEW_STATION: return parseStation(attrs, out);
        case NL80211_CMD_NEW_SURVEY_RESULTS: return parseSurvey(attrs, out);
        case NL80211_CMD_NEW_SCAN_RESULTS: return parseBss(attrs, out);
        case NL80211_CMD_NEW_WIPHY: return parseWiphy(attrs, out);
        // The kernel answers a regulatory query with the GET command itself, unlike the NEW
        // commands above.
        case NL80211_CMD_GET_REG: return parseRegulatory(attrs, out);
        default: return true;
        }
    });
}

// Joins partial wiphys by index, keeping the order of first appearance. Three parts of index 0,
// one with the name, one with band 0 and 2412, one with band 0 and 2437, give one named wiphy
// whose band 0 lists 2412 and 2437.
std::vector<Nl80211Wiphy> mergeWiphys(const std::vector<Nl80211Wiphy>& parts)
{
    std::vector<Nl80211Wiphy> merged;
    // Maps a wiphy index to its position in merged. Positions stay valid when push_back
    // reallocates the vector; pointers would not.
    std::map<uint32_t, size_t> at;
    for (const auto& part : parts) {
        auto [it, fresh] = at.emplace(part.index, merged.size());
        if (fresh) {
            // The bands start empty because the loop below adds them for the first part too;
            // copying them here would double its frequencies.
            merged.push_back(Nl80211Wiphy{part.index, part.name, {}});
        }
        auto& w = merged[it->second];
        if (!w.name && part.name)
            w.name = part.name;
        for (const auto& band : part.bands) {
            auto b = std::find_if(w.bands.begin(), w.bands.end(), [&](const Nl80211Band& x) { return x.band == band.band; });
            if (b == w.bands.end()) {
                w.bands.push_back(band);
                continue;
            }
            // Frequencies are appended without looking for duplicates, while a capability seen in
            // one part holds for the whole band.
            b->frequencies.insert(b->frequencies.end(), band.frequencies.begin(), band.frequencies.end());
            b->ht = b->ht || band.ht;
            b->vht = b->vht || band.vht;
            b->he = b->he || band.he;
            b->eht = b->eht || band.eht;
        }
    }
    return merged;
}

} // namespace mavrel::platform::netlink
