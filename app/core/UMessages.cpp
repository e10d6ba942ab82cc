/*
 * Gives the fallback for messages and questions: texts are printed to stderr, and each question
 * gets the negative answer without waiting. Messages() returns the implementation installed
 * through SetMessages, or a static default when none is installed.
 */
#include "UMessages.h"

#include "UAllConfig.h"

#include <cstdio>

namespace {

TMessages *Installed = nullptr;

void Print(const char *kind, const QString &caption, const QString &text)
{
    // The output line is "kind [caption] text" in the local 8-bit encoding. Example: Info("Saved")
    // prints "info [<SoftwareName>] Saved".
    std::fprintf(stderr, "%s [%s] %s\n", kind, caption.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

} // namespace

void TMessages::Info(const QString &text)
{
    Print("info", Config().Software().SoftwareName, text);
}

void TMessages::Error(const QString &text)
{
    Print("error", Config().Software().SoftwareName, text);
}

bool TMessages::Ask(const QString &text)
{
    Print("question (answered No)", QString(), text);
    return false;
}

bool TMessages::AskOkCancel(const QString &text)
{
    Print("instruction (answered Cancel)", QString(), text);
    return false;
}

int TMessages::Choose(const QString &text, const QStringList &items)
{
    Print("choice (cancelled)", QString(), text + QLatin1Char(' ') + items.join(QLatin1Char('|')));
    return -1;
}

TMessages &Messages()
{
    // The default object is built on the first call that finds nothing installed.
    static TMessages fallback;
    return Installed ? *Installed : fallback;
}

void SetMessages(TMessages *messages)
{
    Installed = messages;
}
