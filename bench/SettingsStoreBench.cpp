// The settings store on a large file: what one start of the program does with it (the first read
// parses the file, then many values are read) and a run of single-value writes, each of which
// rewrites the file. Run with 20 000 and with 200 000 keys; both costs grow with the file's size,
// so ten times the keys should cost about ten times as much (size_ratio in the second row), not a
// hundred. cp of the same file is the reference (store/cp).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/Registry.h"

namespace {

const std::string MainKey = "Software\\Morvanta\\Quorvel\\4.5";

// A settings file of `keys` keys below the program's own, each with one path value, and the
// program's key with `keys / 10` values.
QByteArray settingsFile(int keys)
{
    QByteArray text = "Quorvel settings 1\n";
    text += "\n[" + QByteArray::fromStdString(MainKey) + "]\n";
    for (int i = 0; i < keys / 10; ++i)
        text += "\"Value" + QByteArray::number(i) + "\"=\"" + QByteArray(40, 'v') + "\"\n";
    for (int i = 0; i < keys; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(6, '0');
        text += "\n[" + QByteArray::fromStdString(MainKey) + "\\Recent\\Document" + n + "]\n";
        text += "\"Path\"=\"/home/someone/Lectures/" + n + "/" + QByteArray(150, 'x') + ".kiv\"\n";
    }
    return text;
}

struct Cost {
    double store = 0, cp = 0, MB = 0;
    double first = 0; // of the reads: the first, which parses the file
};

// Seconds of the start-like reads and of the writes on a file of that many keys.
std::pair<Cost, Cost> measure(int keys)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const std::string file = Registry::HiveFile(Hive::CurrentUser);
    QDir().mkpath(QString::fromStdString(file.substr(0, file.rfind('/'))));
    const QByteArray text = settingsFile(keys);
    QFile out(QString::fromStdString(file));
    out.open(QIODevice::WriteOnly);
    out.write(text);
    out.close();
    const std::string copy = config.filePath("copy").toStdString();
    Cost read, write;
    read.MB = write.MB = text.size() / 1e6;
    read.cp = write.cp = bench::secondsOf([&] { bench::run("cp '" + file + "' '" + copy + "'"); });
    std::vector<std::string> names;
    read.first = bench::secondsOf([&] { names = Registry::ValueNames(Hive::CurrentUser, MainKey); });
    read.store = read.first + bench::secondsOf([&] {
        for (const std::string &name : names)
            benchmark::DoNotOptimize(Registry::ReadString(Hive::CurrentUser, MainKey, name));
        for (int i = 0; i < keys; i += keys / 1000)
            benchmark::DoNotOptimize(Registry::ReadString(
                Hive::CurrentUser, MainKey + "\\Recent\\Document" + QByteArray::number(i).rightJustified(6, '0').toStdString(),
                "Path"));
    });
    write.store = bench::secondsOf([&] {
        for (int i = 0; i < 10; ++i)
            Registry::WriteString(Hive::CurrentUser, MainKey, "KIVHandle", std::to_string(i));
    });
    return {read, write};
}

std::map<int, std::pair<Cost, Cost>> costs;

void settingsStore(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        costs[keys] = measure(keys);
        state.SetIterationTime(costs[keys].first.store + costs[keys].second.store);
    }
    const auto &[read, write] = costs[keys];
    state.counters["MB"] = read.MB;
    state.counters["cp_s"] = read.cp;
    state.counters["read_s"] = read.store;
    state.counters["first_read_s"] = read.first;
    state.counters["write10_s"] = write.store;
    state.counters["read/cp"] = read.store / read.cp;
    state.counters["write10/cp"] = write.store / write.cp;
    // Against the smaller file measured before: about 10 when the cost grows with the size.
    if (const auto smaller = costs.find(keys / 10); smaller != costs.end()) {
        state.counters["read_size_ratio"] = read.store / smaller->second.first.store;
        state.counters["write_size_ratio"] = write.store / smaller->second.second.store;
    }
}

} // namespace

BENCHMARK(settingsStore)->Arg(20000)->Arg(200000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
