// The Wi-Fi client's numbering: band and width texts, channels of frequencies, security of a beacon.
#include "mavrel/platform/network/NetworkPlatform.h"

namespace mavrel::platform::cw {

std::optional<QString> bandText(int band)
{
    switch (band) {
    case band2GHz: return QStringLiteral("2.4 GHz");
    case band5GHz: return QStringLiteral("5 GHz");
    case band6GHz: return QStringLiteral("6 GHz");
    default: return std::nullopt;
    }
}

std::optional<QString> widthText(int width)
{
    switch (width) {
    case width20MHz: return QStringLiteral("20 MHz");
    case width40MHz: return QStringLiteral("40 MHz");
    case width80MHz: return QStringLiteral("80 MHz");
    case width160MHz: return QStringLiteral("160 MHz");
    case width320MHz: return QStringLiteral("320 MHz");
    default: return std::nullopt;
    }
}

// The 5 and 6 GHz ranges meet at 5925 MHz, which counts as 6 GHz, so no frequency falls in two
// bands.
int bandOfFrequency(uint32_t f)
{
    if (f >= 2400 && f <= 2500)
        return band2GHz;
    if (f >= 4900 && f < 5925)
        return band5GHz;
    if (f >= 5925 && f <= 7125)
        return band6GHz;
    return bandUnknown;
}

// Channels lie 5 MHz apart, counted from a base for each range: 2437 gives (2437 - 2407) / 5 = 6,
// 5180 gives 36 and 5955 gives 1. Frequencies in the gaps, such as 5940, give nullopt.
std::optional<int> channelNumber(uint32_t f)
{
    const int mhz = static_cast<int>(f);
    // Channel 14 lies off the grid; the 5 MHz rule would make it 15.
    if (mhz == 2484)
        return 14;
    if (mhz >= 2407 && mhz < 2484)
        return (mhz - 2407) / 5;
    if (mhz == 5935)
        return 2; // the one 6 GHz channel below the regular grid
    if (mhz > 5950 && mhz <= 7125)
        return (mhz - 5950) / 5;
    // These channels count from 4000 rather than 5000: 4920 MHz is channel 184.
    if (mhz >= 4910 && mhz <= 4980)
        return (mhz - 4000) / 5;
    if (mhz >= 5000 && mhz < 5925)
        return (mhz - 5000) / 5;
    return std::nullopt;
}

namespace {
// Key managements offered by one element. Suites that readAkms does not know set no flag, so any()
// can be false for a well-formed element.
struct Akms {
    bool psk = false, sae = false, dot1x = false, suiteB = false, owe = false;
    bool any() const { return psk || sae || dot1x || suiteB || owe; }
};

// Reads the AKM suite list of an RSN or WPA element body; false when the element is cut short.
bool readAkms(const uint8_t* p, size_t n, bool wpa, Akms& out)
{
    // version (2), group cipher (4), pairwise count (2) + 4 each, AKM count (2) + 4 each
    size_t off = 2 + 4;
    if (n < off + 2)
        return false;
    const size_t pairwise = p[off] | (p[off + 1] << 8);
    off += 2;
    // Counts come from the air, so each is checked against the bytes left before off moves. With
    // one pairwise cipher and one AKM, the AKM starts at byte 14 and the body needs at least 18
    // bytes. All failures return before the loop, leaving out unchanged.
    if (pairwise > (n - off) / 4)
        return false;
    off += pairwise * 4;
    if (n < off + 2)
        return false;
    const size_t count = p[off] | (p[off + 1] << 8);
    off += 2;
    if (count > (n - off) / 4)
        return false;
    for (size_t i = 0; i < count; ++i, off += 4) {
        const uint8_t* s = p + off;
        // WPA and RSN use different vendor prefixes; suites with another prefix are skipped, since
        // their type numbers mean something else.
        const bool ieee = wpa ? (s[0] == 0x00 && s[1] == 0x50 && s[2] == 0xF2) : (s[0] == 0x00 && s[1] == 0x0F && s[2] == 0xAC);
        if (!ieee)
            continue;
        // Variants of one key management share a flag: 2, 4 and 6 all count as PSK.
        switch (s[3]) {
        case 1: case 3: case 5: out.dot1x = true; break;
        case 2: case 4: case 6: out.psk = true; break;
        case 8: case 9: case 24: case 25: out.sae = true; break;
        case 11: case 12: case 13: out.suiteB = true; break;
        case 18: out.owe = true; break;
        default: break;
        }
    }
    return true;
}
} // namespace

Security securityFromElements(const QByteArray& elements, uint16_t capability)
{
    const auto* p = reinterpret_cast<const uint8_t*>(elements.constData());
    const size_t n = static_cast<size_t>(elements.size());
    Akms rsn, wpa;
    bool haveRsn = false, haveWpa = false;
    size_t off = 0;
    while (n - off >= 2) {
        const uint8_t id = p[off];
        const size_t len = p[off + 1];
        if (len > n - off - 2)
            break; // a cut-off element ends the list
        const uint8_t* body = p + off + 2;
        // Keeps an earlier success if a later element of the same kind is cut short.
        if (id == 48)
            haveRsn = readAkms(body, len, false, rsn) || haveRsn;
        else if (id == 221 && len >= 4 && body[0] == 0x00 && body[1] == 0x50 && body[2] == 0xF2 && body[3] == 0x01)
            haveWpa = readAkms(body + 4, len - 4, true, wpa) || haveWpa;
        off += 2 + len;
    }
    // RSN decides before WPA, and stronger suites before weaker ones. PSK with SAE gives WPA3
    // transition; PSK alone gives WPA2 personal, or the mixed mode if the WPA element offers PSK
    // too.
    if (haveRsn && rsn.any()) {
        if (rsn.owe)
            return securityOWE;
        if (rsn.suiteB)
            return securityWPA3Enterprise;
        if (rsn.sae)
            return rsn.psk ? securityWPA3Transition : securityWPA3Personal;
        if (rsn.dot1x)
            return haveWpa && wpa.dot1x ? securityWPAEnterpriseMixed : securityWPA2Enterprise;
        if (rsn.psk)
            return haveWpa && wpa.psk ? securityWPAPersonalMixed : securityWPA2Personal;
    }
    if (haveWpa && wpa.any())
        return wpa.dot1x ? securityWPAEnterprise : securityWPAPersonal;
    // The privacy bit without WPA or RSN elements: WEP.
    return (capability & 0x0010) ? securityWEP : securityNone;
}

} // namespace mavrel::platform::cw
