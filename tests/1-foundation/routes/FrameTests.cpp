// The frame reader: whole envelopes out of a byte stream cut anywhere; anything else stops the stream.
#include "mavrel/routes/Frames.h"
#include "mavrel/routes/Peer.h"
#include "mavrel/routes/Routes.h"

#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

using namespace mavrel::routes;
using tolvane::Json;

namespace {

// Feeds byte strings to a FrameDecoder through append() and checks what next() answers: a frame, a
// wait for more bytes, or an error that lasts. encodeFrame makes a whole frame from a Json value,
// while framed puts the length before raw bytes, so bodies that are not valid JSON can be sent
// too. The later tests check that long path lists are split to fit the request limits, that route
// names and payload types hold together, and that a process is told apart by its start time.
const auto framed = frameBytes;

TEST(FrameDecoder, ReadsEnvelopesWhateverTheCutsOfTheStream)
{
    const Json a{{"__route", "ping"}, {"__request_id", "1"}, {"__payload", "é \xF0\x9F\xA4\x96"}};
    const Json b{{"__route", "deleteFiles"}, {"__request_id", "2"}, {"__payload", Json::array({"/a", "/b"})}};
    const QByteArray stream = encodeFrame(a) + encodeFrame(b);
    // Pieces of 1, 2 and 3 bytes cut inside the four-byte length and inside multi-byte characters;
    // 4096 holds the whole stream, so both frames arrive in one append.
    for (int piece : {1, 2, 3, 5, 7, 64, 4096}) {
        FrameDecoder d;
        std::vector<Json> got;
        for (int at = 0; at < stream.size(); at += piece) {
            d.append(stream.constData() + at, static_cast<size_t>(std::min<int>(piece, stream.size() - at)));
            Json j;
            // One append can complete more than one frame, so next() is asked until it has none
            // left.
            while (d.next(j) == FrameDecoder::Status::frame)
                got.push_back(j);
        }
        ASSERT_EQ(got.size(), 2u) << piece;
        EXPECT_EQ(got[0], a);
        EXPECT_EQ(got[1], b);
        EXPECT_EQ(d.buffered(), 0u);
    }
}

TEST(FrameDecoder, StopsTheStreamOnAnythingButAnObjectWithinTheLimits)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The length above the cap comes without a body, so the error has to rest on the length alone:
    // 01 00 00 01 is 16777217 in either byte order. Its explicit size of 4 keeps the zero bytes,
    // which would otherwise end the string. In the UTF-8 case, C3 opens a two-byte character that
    // 28 cannot continue.
    const std::vector<Case> cases = {
        {"empty frame", QByteArray(4, '\0')},
        {"length above the cap", QByteArray("\x01\x00\x00\x01", 4)},
        {"not JSON", framed("{\"__route\":")},
        {"an array", framed("[]")},
        {"a number", framed("12")},
        {"ill-formed UTF-8", framed("{\"a\":\"\xC3\x28\"}")},
        {"nested too deeply", framed(QByteArray(maximumJsonDepth + 1, '[') + QByteArray(maximumJsonDepth + 1, ']'))},
        {"deep inside an object", framed("{\"a\":" + QByteArray(5000, '[') + "}")},
        {"trailing bytes", framed("{} {}")},
    };
    for (const auto& c : cases) {
        FrameDecoder d;
        d.append(c.bytes.constData(), static_cast<size_t>(c.bytes.size()));
        Json j;
        EXPECT_EQ(d.next(j), FrameDecoder::Status::error) << c.name;
        // Once broken, the stream stays broken even when a good frame follows.
        const QByteArray good = encodeFrame(Json::object());
        d.append(good.constData(), static_cast<size_t>(good.size()));
        EXPECT_EQ(d.next(j), FrameDecoder::Status::error) << c.name;
        EXPECT_FALSE(d.error().empty()) << c.name;
    }
}

TEST(FrameDecoder, AcceptsNestingUpToTheLimit)
{
    // The object around the arrays is a level too, so maximumJsonDepth - 1 arrays reach the limit
    // exactly.
    const QByteArray nested = QByteArray(maximumJsonDepth - 1, '[') + QByteArray(maximumJsonDepth - 1, ']');
    const QByteArray body = "{\"a\":" + nested + "}";
    FrameDecoder d;
    const QByteArray f = framed(body);
    d.append(f.constData(), static_cast<size_t>(f.size()));
    Json j;
    EXPECT_EQ(d.next(j), FrameDecoder::Status::frame) << d.error();
}

TEST(FrameDecoder, RefusesNestingOneLevelPastTheLimit)
{
    // The limit counts containers, the envelope included: exactly maximumJsonDepth is read, one more is not.
    auto nestedEnvelope = [](int containers) {
        // For 3 containers this gives {"a":[[]]}: the object and two arrays.
        return framed("{\"a\":" + QByteArray(containers - 1, '[') + QByteArray(containers - 1, ']') + "}");
    };
    for (const auto& [containers, accepted] : {std::pair{maximumJsonDepth, true}, std::pair{maximumJsonDepth + 1, false}}) {
        FrameDecoder d;
        const QByteArray f = nestedEnvelope(containers);
        d.append(f.constData(), static_cast<size_t>(f.size()));
        Json j;
        EXPECT_EQ(d.next(j) == FrameDecoder::Status::frame, accepted) << containers << " " << d.error();
    }
}

TEST(FrameDecoder, RequestLimitsCountEveryValueBeforeBuildingAny)
{
    // An envelope of n values in all: the object, its key and the array, then n - 3 empty arrays.
    auto envelopeOfValues = [](std::size_t n) {
        QByteArray body = "{\"a\":[";
        // For n = 5 the body is {"a":[[],[]]}: object, key, outer array and two empty ones. n must
        // be at least 3, since the unsigned n - 3 would wrap round below that.
        for (std::size_t i = 0; i < n - 3; ++i)
            body += i ? ",[]" : "[]";
        return framed(body + "]}");
    };
    for (const auto& [values, accepted] : {std::pair{maximumRequestElements, true}, std::pair{maximumRequestElements + 1, false}}) {
        FrameDecoder d(requestFrameLimits);
        const QByteArray f = envelopeOfValues(values);
        d.append(f.constData(), static_cast<size_t>(f.size()));
        Json j;
        EXPECT_EQ(d.next(j) == FrameDecoder::Status::frame, accepted) << values << " " << d.error();
    }
    // The request cap is the smaller one; the client still reads long answers.
    FrameDecoder request(requestFrameLimits);
    // The x's alone fill the request cap, so the key, quotes and braces push the body over it.
    const QByteArray big = encodeFrame(Json{{"k", std::string(maximumRequestFrameSize, 'x')}});
    request.append(big.constData(), static_cast<size_t>(big.size()));
    Json j;
    EXPECT_EQ(request.next(j), FrameDecoder::Status::error);
    // The same bytes pass a decoder with the default limits, which shows that the refusal above
    // came from the request limits.
    FrameDecoder answer;
    answer.append(big.constData(), static_cast<size_t>(big.size()));
    EXPECT_EQ(answer.next(j), FrameDecoder::Status::frame);
}

TEST(RequestBatches, LongListsAreSplitInOrderIntoRequestsTheDaemonTakes)
{
    std::vector<QString> paths;
    // The quotes need escaping in JSON and each é takes two bytes in UTF-8, so a path is longer in
    // the frame than its count of characters. A split that counted characters would make batches
    // too large.
    for (int i = 0; i < 20000; ++i)
        paths.push_back(QStringLiteral("/home/user/.cache/thumbnails/large/%1-\"quoted\"-\u00e9t\u00e9.png").arg(i, 40, 10, QLatin1Char('0')));
    const auto batches = requestBatches(paths);
    EXPECT_GT(batches.size(), 1u);
    std::vector<QString> joined;
    for (const auto& batch : batches) {
        // Each batch is tried inside a full envelope with a 36-character id, because the
        // envelope's own bytes and values count towards the limits as well.
        const Json envelope{{routeKey, "deleteFiles"}, {requestIdKey, std::string(36, 'i')}, {payloadKey, Json(batch)}};
        const QByteArray frame = encodeFrame(envelope);
        FrameDecoder d(requestFrameLimits);
        d.append(frame.constData(), static_cast<size_t>(frame.size()));
        Json j;
        EXPECT_EQ(d.next(j), FrameDecoder::Status::frame) << d.error();
        joined.insert(joined.end(), batch.begin(), batch.end());
    }
    EXPECT_EQ(joined, paths);
    EXPECT_TRUE(requestBatches({}).empty());
}

TEST(FrameDecoder, WaitsForTheRestOfAFrameAndHonoursASmallerCap)
{
    FrameDecoder d(16);
    const QByteArray f = encodeFrame(Json{{"k", "v"}});
    // Six bytes are the whole length and the first two bytes of the body.
    d.append(f.constData(), 6);
    Json j;
    EXPECT_EQ(d.next(j), FrameDecoder::Status::needMore);
    d.append(f.constData() + 6, static_cast<size_t>(f.size() - 6));
    EXPECT_EQ(d.next(j), FrameDecoder::Status::frame);
    const QByteArray big = encodeFrame(Json{{"k", std::string(40, 'x')}});
    // Only the length of the second frame is given: it is already over 16, so the decoder must
    // refuse it without waiting for the body.
    d.append(big.constData(), 4);
    EXPECT_EQ(d.next(j), FrameDecoder::Status::error);
    const Json tooBig{{"k", std::string(40, 'x')}};
    EXPECT_THROW(encodeFrame(tooBig, 16), std::length_error);
}

TEST(RouteTable, NamesAreDistinctAndTypesRoundTrip)
{
    std::set<std::string_view> seen(Routes::names.begin(), Routes::names.end());
    EXPECT_EQ(seen.size(), Routes::names.size());
    EXPECT_EQ(Routes::ioPropertiesMatchingClass.name, "ioPropertiesMatchingClass");
    EXPECT_NE(Routes::ioPropertiesMatchingClass.name, Routes::ioPropertiesAllMatchingClass.name);
    // A zero byte and FF, which is not valid UTF-8, show that binary data survives the way through
    // JSON; the explicit size keeps the zero from ending the array.
    const SmartReadReply reply{5, QByteArray("\x00\x01\xff", 3), true};
    EXPECT_EQ(Json(reply).get<SmartReadReply>(), reply);
    const Json partial{{"disk", "sda"}};
    EXPECT_THROW(partial.get<SmartReadRequest>(), std::exception);
}

TEST(Peer, StartTimeTellsThisProcessApart)
{
    const auto mine = processStartTime(::getpid());
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(processStartTime(::getpid()), mine);
    // 0x3FFFFFFF is above the highest process id Linux gives out, so no process can have it.
    EXPECT_FALSE(processStartTime(0x3FFFFFFF).has_value());
    EXPECT_TRUE(processExecutable(::getpid()).has_value());
}

} // namespace
