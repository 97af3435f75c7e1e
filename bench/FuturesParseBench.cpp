// Times the search future's reply parsing against a bare QXmlStreamReader pass over the same
// bytes, and prints how much the parsing costs on top of reading the XML at all.
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostUnknown.h"

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kRows = 100000;

// A completed search reply of `rows` rows of about 220 bytes each: a name, a bin path, a
// duration and a comment column, the bin path being the one the future keeps.
QByteArray BuildReply(int rows) {
    QByteArray xml;
    xml.reserve(rows * 230 + 512);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<ZentSearchReply MessageID=\"1\"><Result Action=\"ActionCompleted\"><Cols>"
           "<Col id=\"1\" Type=\"name\"/><Col id=\"2\" Type=\"binpath\"/>"
           "<Col id=\"3\" Type=\"duration\"/><Col id=\"4\" Type=\"comment\"/></Cols>";
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(6, '0');
        xml += "<Mob><V cid=\"1\">Interview take " + n +
               "</V><V cid=\"2\">/Volumes/Media/Projects/Documentary Series 2024/Episode "
               "03/Bins/Reel_" +
               n.left(3) + "/Interview_" + n +
               ".bin</V><V cid=\"3\">00:01:23:12</V><V cid=\"4\">Caf\xC3\xA9 interior, "
               "\xC3\xA9t\xC3\xA9</V></Mob>";
    }
    xml += "</Result></ZentSearchReply>";
    return xml;
}

const QByteArray& Reply() {
    static const QByteArray reply = BuildReply(kRows);
    return reply;
}

QelRef<IQelUnknown>& Host() {
    static QelRef<IQelUnknown> host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    return host;
}

void BM_FindMobSetReplyXML(benchmark::State& state) {
    const QByteArray& reply = Reply();
    for (auto _ : state) {
        state.PauseTiming();
        QelRef<Trel::ISearchClientFindMobFuture> typed;
        TrelImpl::CreateFindMobFuture(Host().get(), nullptr, Trel::IID_ISearchClientFindMobFuture,
                                      typed.putVoid());
        auto* future = static_cast<TrelImpl::CSearchClientFindMobFuture*>(typed.get());
        state.ResumeTiming();

        future->SetReplyXML(reply.constData(), static_cast<uint32_t>(reply.size()));

        state.PauseTiming();
        future->SignalCompletion();
        uint32_t count = 0;
        future->GetResultCount(&count);
        if (count != kRows) {
            state.SkipWithError("the reply did not parse to one result per row");
        }
        typed.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
}

// Reads every token, keeping nothing.
int CountTokens(QXmlStreamReader& reader) {
    int tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    return tokens;
}

// What reading the reply costs at the least: every token, nothing kept.
void BM_BareReaderPass(benchmark::State& state) {
    QByteArray reply = Reply();
    for (auto _ : state) {
        QBuffer buffer(&reply);
        buffer.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(&buffer);
        int tokens = CountTokens(reader);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
}

// The same pass with the reader built on the whole array, which converts it to UTF-16 first.
void BM_BareReaderPassOnWholeArray(benchmark::State& state) {
    const QByteArray& reply = Reply();
    for (auto _ : state) {
        QXmlStreamReader reader(reply);
        int tokens = CountTokens(reader);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
}

BENCHMARK(BM_FindMobSetReplyXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReaderPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReaderPassOnWholeArray)->Unit(benchmark::kMillisecond);

// Prints as the console reporter does and keeps each benchmark's time for the ratio: the median
// when repetitions are aggregated, else the best single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                Note(run);
            }
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const {
        const double parse = TimeOf("BM_FindMobSetReplyXML");
        const double bare = TimeOf("BM_BareReaderPass");
        if (parse <= 0 || bare <= 0) {
            return;
        }
        std::printf("FindMob SetReplyXML / bare QXmlStreamReader pass (%d rows, %.1f MB): %.2f\n",
                    kRows, Reply().size() / 1e6, parse / bare);
    }

private:
    void Note(const Run& run) {
        const std::string& name = run.run_name.function_name;
        const double time = run.GetAdjustedRealTime();
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") {
                m_Median[name] = time;
            }
            return;
        }
        auto found = m_Best.find(name);
        if (found == m_Best.end() || time < found->second) {
            m_Best[name] = time;
        }
    }

    double TimeOf(const std::string& name) const {
        const auto median = m_Median.find(name);
        if (median != m_Median.end()) {
            return median->second;
        }
        const auto best = m_Best.find(name);
        return best != m_Best.end() ? best->second : 0;
    }

    std::map<std::string, double> m_Median;
    std::map<std::string, double> m_Best;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
