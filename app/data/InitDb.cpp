// lumora-initdb <file>: creates the empty local database (schema and administrator) when
// the file is missing; does nothing when it exists.

#include "ULocalDatabase.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || args.at(1).isEmpty() || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: lumora-initdb <database file>\n");
        return 2;
    }
    const auto created = CreateLocalDatabase(args.at(1));
    if (!created) {
        std::fprintf(stderr, "lumora-initdb: %s\n", qPrintable(created.error()));
        return 1;
    }
    std::printf("lumora-initdb: %s %s\n", qPrintable(args.at(1)),
                created.value() ? "created" : "already exists");
    return 0;
}
