// Cost of reading catalogue texts: a cached static text, a formatted text, and a translated one.
#include "mavrel/strings/Catalogue.h"
#include "mavrel/strings/Localized.h"

#include <benchmark/benchmark.h>

using namespace mavrel;

// Times Localized calls for a text without arguments, one with two strings, one with an integer,
// and the two-string text again under an installed translation table. The arguments and the table
// are prepared before the loops, so the last case can be compared directly with its untranslated
// counterpart.
static void BM_StaticText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Localized::generalUnknown());
}
BENCHMARK(BM_StaticText);

static void BM_FormattedText(benchmark::State& state)
{
    const QString used = QStringLiteral("12.3 GB"), total = QStringLiteral("512 GB");
    for (auto _ : state)
        benchmark::DoNotOptimize(Localized::usedOutOf(used, total));
}
BENCHMARK(BM_FormattedText);

static void BM_FormattedIntegerText(benchmark::State& state)
{
    // Incremented on every iteration, so no two calls ask for the same number.
    qint64 n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Localized::coolingFanNumber(++n));
}
BENCHMARK(BM_FormattedIntegerText);

static void BM_TranslatedFormattedText(benchmark::State& state)
{
    // The numbered placeholders swap the arguments: the second is written before the first, giving
    // "512 GB : 12.3 GB".
    strings::installTranslationTable(std::make_shared<const strings::TranslationTable>(
        strings::TranslationTable::fromEntries({{QStringLiteral("used_out_of"), QStringLiteral("%2$@ : %1$@")}})));
    const QString used = QStringLiteral("12.3 GB"), total = QStringLiteral("512 GB");
    for (auto _ : state)
        benchmark::DoNotOptimize(Localized::usedOutOf(used, total));
    strings::installTranslationTable(nullptr);
}
BENCHMARK(BM_TranslatedFormattedText);
