// The cost of a log call: switched off it must be a single load and branch; switched on it is
// formatting plus one write per sink.
#include "QZLog/QZLog.h"

#include <benchmark/benchmark.h>

#include <memory>

static void BM_DisabledRecord(benchmark::State& state)
{
    QZLogSetMask(0);
    int i = 0;
    for (auto _ : state)
        QZLOG_INF("Bench::Disabled", "value %d %ls", ++i, u"text");
    benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_DisabledRecord);

static void BM_DisabledScope(benchmark::State& state)
{
    QZLogSetMask(0);
    for (auto _ : state) {
        QZLOG_SCOPE("Bench::Scope");
    }
}
BENCHMARK(BM_DisabledScope);

static void BM_EnabledRecordToMemory(benchmark::State& state)
{
    auto sink = std::make_shared<QZLogMemorySink>();
    QZLogSetFileEnabled(false);
    QZLogAddSink(sink);
    QZLogSetMask(QZLOG_MASK_ALL);
    int i = 0;
    for (auto _ : state) {
        QZLOG_INF("Bench::Enabled", "value %d %ls", ++i, u"text");
        if ((i & 1023) == 0)
            sink->Clear();
    }
    QZLogSetMask(0);
    QZLogRemoveSink(sink);
}
BENCHMARK(BM_EnabledRecordToMemory);
