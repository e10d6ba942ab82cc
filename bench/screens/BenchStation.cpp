// Timing program for the card update station (not a test; figures only).
//
//   bench_station [--persons N] [--cards N]
//
// A generated site of N persons on a local database, the simulated encoder: `cards` cards of
// persons spread over the site are laid one after another. Per card, from the poll that sees
// it to its outcome "完成", against the sum of the encoder pauses of the commands used (the
// card number, then reading, writing and reading back both sectors with the card number
// checked before each write and before the read-back: 4 x 50 + 6 x 80 ms).

#include "BenchPostgreSQL.h"
#include "UAllLostCard.h"
#include "BenchSite.h"
#include "UAllAccess.h"
#include "UAllCardWrite.h"
#include "UAllLog.h"
#include "UCardStation.h"
#include "UEmployee.h"
#include "UICWrite.h"
#include "UProgramDir.h"

#include "sim/EncoderSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace encodra::sim;

namespace {

constexpr double PausesMs = 4 * 50 + 6 * 80;
QString WorkDir;

void Fail(const QString &why)
{
    BenchAbort("bench_station", why, WorkDir);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int persons = 10000;
    int cards = 30;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--persons"))
            persons = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--cards"))
            cards = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench_station_XXXXXX"));
    WorkDir = BenchWorkFolder(dir, Fail);
    BenchConnectSQLite(dir.path(), Fail);
    BenchGenerateSite(persons, 0, Fail, persons + 1);
    AllAccess();
    AllEmployee();
    AllCardWrite();
    AllLog();

    auto &sim = EncoderSimulator::instance();
    sim.reset();
    SimDevice &dev = sim.addDevice();
    const Key site = passwordKey("530617");
    dev.authorise(4, site);
    ResetICWriteForTest();
    if (!ICWrite().FindUSBWrite())
        Fail(QStringLiteral("no simulated encoder"));

    TCardStation station;
    station.Start();
    std::vector<double> perCard;
    for (int c = 0; c < cards; ++c) {
        const quint32 number = 1000000 + 1 + quint32((qint64(c) * 7919) % persons);
        dev.removeCard();
        station.Step();
        dev.placeCard(
            SimCard::registered({quint8(number), quint8(number >> 8), quint8(number >> 16), 1}, 4, site));
        const std::size_t before = station.Cards().size();
        QElapsedTimer t;
        t.start();
        while (station.Cards().size() == before)
            station.Step();
        const double ms = BenchMs(t);
        if (station.Cards().back().Outcome != TStationOutcome::Done)
            Fail(QStringLiteral("card %1: %2").arg(number).arg(station.Cards().back().Text));
        perCard.push_back(ms);
    }
    const double median = BenchMedian(perCard);
    std::printf("persons %d, cards %d\n", persons, cards);
    std::printf("per card, seen to done: median %.1f ms, pauses %.1f ms, ratio %.3f (goal <= 1.05)\n", median,
                PausesMs, median / PausesMs);
    sim.reset();
    FreeAllCardWrite();
    FreeAllLostCard();
    FreeAllEmployee();
    FreeAllLog();
    ResetDataSystemForTest();
    return 0;
}
