#pragma once
// The message seam on screen: message boxes captioned with SoftwareName, Yes/No questions
// with an empty caption. The program installs it at start-up with InstallGuiMessages().

#include "UMessages.h"

class QWidget;

class TQtMessages : public TMessages {
public:
    void Info(const QString &text) override;
    void Error(const QString &text) override;
    bool Ask(const QString &text) override;
    bool AskOkCancel(const QString &text) override;
    int Choose(const QString &text, const QStringList &items) override;
};

// Installs one shared TQtMessages as Messages().
void InstallGuiMessages();
