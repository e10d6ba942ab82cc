#pragma once
// Puts the reader libraries into a program folder as an installation would have them: the
// stand-ins of kinds 0 and 1 under ChinaReader/, libVantid.so beside the program, and the
// nation names. Scenarios are written to files the stand-ins read on every call. The
// adapters are freed (their libraries closed) when the object goes.

#include "UChinaReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

class TStandinReaders {
public:
    enum TPart { Kind0 = 1, Kind1 = 2, Kind2 = 4, Nations = 8, All = 15 };

    explicit TStandinReaders(const QString &programDir, int parts = All)
        : FDir(programDir)
    {
        FreeChinaReaders();
        if (parts & Kind0)
            Copy(QStringLiteral(IDREADER_SYN_STANDIN),
                 QStringLiteral("ChinaReader/Samcoins/libSynIDCardAPI.so"));
        if (parts & Kind1)
            Copy(QStringLiteral(IDREADER_TERMB_STANDIN), QStringLiteral("ChinaReader/Huashi/libtermb.so"));
        if (parts & Kind2)
            Copy(QStringLiteral(IDREADER_VANTID), QStringLiteral("libVantid.so"));
        if (parts & Nations)
            Copy(QStringLiteral(IDREADER_ICINIT), QStringLiteral("ChinaReader/ICINIT.INI"));
        // Neither stand-in answers until a test says what lies on the reader.
        Scenario(QStringLiteral("reader=0\n"));
        VantidScenario(QStringLiteral("port=0\n"));
    }
    ~TStandinReaders()
    {
        FreeChinaReaders();
        unsetenv("IDREADER_STANDIN_SCENARIO");
        unsetenv("VANTID_SIM_SCENARIO");
    }
    TStandinReaders(const TStandinReaders &) = delete;
    TStandinReaders &operator=(const TStandinReaders &) = delete;

    // key=value lines for the stand-ins of kinds 0 and 1 (see ReaderStandin.h).
    void Scenario(const QString &text)
    {
        Write(QStringLiteral("idreader.txt"), "IDREADER_STANDIN_SCENARIO", text);
    }
    // key=value lines for Vantid's simulated reader (idcard/standin/SdtApiSim.cpp).
    void VantidScenario(const QString &text)
    {
        Write(QStringLiteral("vantid.txt"), "VANTID_SIM_SCENARIO", text);
    }

    // A card with these texts on the reader of every kind.
    static QString Card(const QString &gender, const QString &birth = QStringLiteral("19900102"),
                        const QString &nation = QStringLiteral("01"))
    {
        return QStringLiteral("reader=1\nport=1001\ncard=1\nname=张小红\ngender=%1\nnation=%3\nbirth=%2\n"
                              "address=北京市东城区示例路1号\nid=110101199001020026\norgan=北京市公安局\n"
                              "begin=20200101\nend=20400101\n")
            .arg(gender, birth, nation);
    }

private:
    void Copy(const QString &from, const QString &to)
    {
        const QString target = FDir + to;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QFile::copy(from, target);
    }
    void Write(const QString &name, const char *variable, const QString &text)
    {
        const QString path = FScenarios.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
        setenv(variable, QFile::encodeName(path).constData(), 1);
    }

    QString FDir;
    QTemporaryDir FScenarios;
};
