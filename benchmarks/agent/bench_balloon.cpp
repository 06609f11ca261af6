// The word balloon's layout of long texts: a question of 100,000 characters,
// as one word and as many words, laid out when speech starts (target: under
// 50 ms each), and then followed word by word as it is heard. Runs offscreen
// unless QT_QPA_PLATFORM says otherwise.

#include "agent/agentballoonwindow.h"
#include "agent/agentcontrol.h"

#include <QApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace {

constexpr int TextLength = 100'000;
// The quiz's own balloon: two lines of 28 characters, auto-paced.
constexpr quint32 QuizBalloonStyle = 0x021C000F;

QString oneWord()
{
    return QString(TextLength, u'a');
}

QString manyWords()
{
    QString text;
    text.reserve(TextLength);
    static const QString words[] = {QStringLiteral("routing"), QStringLiteral("table"), QStringLiteral("of"),
                                    QStringLiteral("a"), QStringLiteral("server"), QStringLiteral("with")};
    for (int i = 0; text.size() < TextLength; ++i)
        text += words[i % 6] + u' ';
    text.truncate(TextLength);
    return text;
}

QString textFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? oneWord() : manyWords();
}

// The balloon gets the text as speech starts: the whole layout.
void BM_BalloonLayout(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "one word" : "many words");
    const QString text = textFor(state);
    agent::AgentBalloonWindow balloon{acs::BalloonInfo()};
    balloon.setStyle(QuizBalloonStyle);
    for (auto _ : state) {
        balloon.startText(text);
        benchmark::DoNotOptimize(balloon.firstVisibleLine());
    }
}
BENCHMARK(BM_BalloonLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every word heard, one after another, as speech moves the balloon on.
void BM_BalloonFollowsEveryWord(benchmark::State &state)
{
    state.SetLabel("many words");
    const QString text = manyWords();
    QList<std::pair<int, int>> words;
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    agent::AgentBalloonWindow balloon{acs::BalloonInfo()};
    balloon.setStyle(QuizBalloonStyle);
    for (auto _ : state) {
        state.PauseTiming();
        balloon.startText(text);
        state.ResumeTiming();
        for (const auto &[offset, length] : std::as_const(words))
            balloon.reachWord(offset, length);
        benchmark::DoNotOptimize(balloon.firstVisibleLine());
    }
    state.counters["words"] = double(words.size());
    state.counters["per_word"] = benchmark::Counter(double(words.size()) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BalloonFollowsEveryWord)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
