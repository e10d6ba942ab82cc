// The personnel editor on a throwaway program folder: a new local database, the administrator
// logged in, and the identity-card readers of every kind installed as stand-ins with a card on
// them. For looking at the editor (screenshots under Xvfb).
//
//   lumora-persons-demo empty|card0|card1|card2|noreader|reader

#include "UAllConfig.h"
#include "UAllLog.h"
#include "UAllUser.h"
#include "UDataConn.h"
#include "UFrmEdit2Reader.h"
#include "UFrmEditEmployee.h"
#include "UIniFile.h"
#include "ULocalDatabase.h"
#include "UMessagesGui.h"
#include "UProgramDir.h"
#include "mock/readers/StandinReaders.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument picks the scenario; with no argument the editor opens on "empty" and no
    // button is clicked.
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("empty");
    QTemporaryDir folder;
    SetProgramDirForTest(folder.path() + QLatin1Char('/'));
    // SoftwareName goes into the temporary Config.ini before any window reads the configuration.
    TIniFile(folder.filePath(QStringLiteral("Config.ini")))
        .WriteString(QStringLiteral("CLIENT"), QStringLiteral("SoftwareName"),
                     QStringLiteral("Lumora 门禁管理系统"));
    InstallGuiMessages();
    const auto created = CreateLocalDatabase(folder.filePath(QStringLiteral("OrvoData.db")));
    // Failing either to create the database or to reach it ends with status 1 and prints the
    // creation error.
    if (!created.ok() || !DataSystem().TestDBLink()) {
        std::fprintf(stderr, "lumora-persons-demo: no local database: %s\n", qPrintable(created.error()));
        return 1;
    }
    AllLog();
    // Logs in as admin with an empty password; a refused login ends with status 1 and no message.
    if (!AllUser().Login(QStringLiteral("admin"), QString()))
        return 1;

    // Both reader kinds get the same card text, so every installed reader reports a card.
    TStandinReaders readers(folder.path() + QLatin1Char('/'));
    const QString card = TStandinReaders::Card(QStringLiteral("2"));
    readers.Scenario(card);
    readers.VantidScenario(card);

    if (which == QLatin1String("reader")) {
        TFrmEdit2Reader dialog;
        dialog.move(0, 0);
        dialog.show();
        return app.exec();
    }
    // For "card0" to "card2" the last character becomes the reader kind: "card2" gives 2.
    if (which.startsWith(QLatin1String("card")))
        Config().SetChina2Reader(which.right(1).toInt());
    // "noreader" replaces the card scenario set above with one that has no reader.
    if (which == QLatin1String("noreader"))
        readers.Scenario(QStringLiteral("reader=0\n"));

    TFrmEditEmployee editor;
    editor.move(0, 0);
    editor.show();
    // In every scenario except "empty", Button2China is clicked 300 ms after the editor is shown.
    if (which != QLatin1String("empty"))
        QTimer::singleShot(300, &editor, [&editor] { editor.Button2China->click(); });
    return app.exec();
}
