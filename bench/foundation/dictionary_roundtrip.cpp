// The dictionary round trip that every measurement report makes once a second.
#include "tolvane/CodableDictionary.h"
#include "tolvane/DictionaryCoding.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tolvane;

namespace {

struct CoreSample {
    int index = 0;
    double user = 0;
    double system = 0;
    double idle = 0;
};

// The order of the fields matters: typicalReport fills this struct by position, so a field added
// or moved here shifts the values after it.
struct Report {
    double usage = 0;
    double user = 0;
    double system = 0;
    double idle = 0;
    double nice = 0;
    double loadAverage1 = 0;
    double loadAverage5 = 0;
    double loadAverage15 = 0;
    int64_t processes = 0;
    int64_t threads = 0;
    std::vector<CoreSample> cores;
    Date date;
};

// Found through the argument's namespace when a CoreSample is converted, so it has to stay in the
// same namespace as the struct.
void to_json(Json& j, const CoreSample& s)
{
    // Each inner pair starts with a string, which makes the outer braces an object and not an
    // array.
    j = Json{{"index", s.index}, {"user", s.user}, {"system", s.system}, {"idle", s.idle}};
}
// Reads back the keys the matching to_json writes; a key renamed in one must be renamed in the
// other.
void from_json(const Json& j, CoreSample& s)
{
    coding::decode(j, "index", s.index);
    coding::decode(j, "user", s.user);
    coding::decode(j, "system", s.system);
    coding::decode(j, "idle", s.idle);
}
void to_json(Json& j, const Report& r)
{
    j = Json::object();
    j["usage"] = r.usage;
    j["user"] = r.user;
    j["system"] = r.system;
    j["idle"] = r.idle;
    j["nice"] = r.nice;
    j["loadAverage1"] = r.loadAverage1;
    j["loadAverage5"] = r.loadAverage5;
    j["loadAverage15"] = r.loadAverage15;
    j["processes"] = r.processes;
    j["threads"] = r.threads;
    // The vector goes through the CoreSample overload element by element and becomes an array of
    // objects.
    j["cores"] = r.cores;
    j["date"] = r.date;
}
void from_json(const Json& j, Report& r)
{
    coding::decode(j, "usage", r.usage);
    coding::decode(j, "user", r.user);
    coding::decode(j, "system", r.system);
    coding::decode(j, "idle", r.idle);
    coding::decode(j, "nice", r.nice);
    coding::decode(j, "loadAverage1", r.loadAverage1);
    coding::decode(j, "loadAverage5", r.loadAverage5);
    coding::decode(j, "loadAverage15", r.loadAverage15);
    coding::decode(j, "processes", r.processes);
    coding::decode(j, "threads", r.threads);
    coding::decode(j, "cores", r.cores);
    coding::decode(j, "date", r.date);
}

Report typicalReport()
{
    // By position, 412 lands in processes and 1830 in threads; the empty braces leave cores for
    // the loop below to fill with eight entries.
    Report r{0.37, 0.21, 0.16, 0.63, 0.01, 1.25, 0.98, 0.77, 412, 1830, {}, Date::now()};
    for (int i = 0; i < 8; ++i)
        r.cores.push_back(CoreSample{i, 0.1 * i, 0.05 * i, 1.0 - 0.15 * i});
    return r;
}

void BM_ReportEncode(benchmark::State& state)
{
    // Built before the loop, so reading the clock and growing the vector are not timed.
    const Report r = typicalReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(DictionaryEncoder().encode(r));
}
BENCHMARK(BM_ReportEncode);

void BM_ReportDecode(benchmark::State& state)
{
    // Encoded once outside the timed loop, which leaves only the decoding to measure.
    const Json d = DictionaryEncoder().encode(typicalReport());
    for (auto _ : state)
        benchmark::DoNotOptimize(DictionaryDecoder().decode<Report>(d));
}
BENCHMARK(BM_ReportDecode);

void BM_ReportRoundTrip(benchmark::State& state)
{
    const Report r = typicalReport();
    for (auto _ : state) {
        // A new encoder and decoder are made on every pass, so their construction counts in the
        // time.
        const Json d = DictionaryEncoder().encode(r);
        benchmark::DoNotOptimize(DictionaryDecoder().decode<Report>(d));
    }
}
BENCHMARK(BM_ReportRoundTrip);

// The same report as an opaque dictionary on the wire (JSON text and back).
void BM_ReportWireRoundTrip(benchmark::State& state)
{
    // The report is encoded before timing starts, and the loop stops at a CodableDictionary
    // without decoding a Report from it.
    const CodableDictionary d(DictionaryEncoder().encode(typicalReport()));
    for (auto _ : state) {
        const QByteArray wire = d.encodedJson();
        benchmark::DoNotOptimize(CodableDictionary::fromEncodedJson(wire));
    }
}
BENCHMARK(BM_ReportWireRoundTrip);

} // namespace
