#pragma once
// The one seam every message box and yes/no question goes through. The GUI installs its
// dialog implementation at start-up; tests install a recorder that answers from a queue.

#include <QString>
#include <QStringList>

class TMessages {
public:
    virtual ~TMessages() = default;

    // Boxes captioned with SoftwareName; an information icon and an error icon.
    virtual void Info(const QString &text);
    virtual void Error(const QString &text);
    // A Yes/No question with an empty caption; true on Yes.
    virtual bool Ask(const QString &text);
    // An instruction to carry out before going on, with OK and Cancel; true on OK.
    virtual bool AskOkCancel(const QString &text);
    // A question answered by choosing one of items (empty caption); the index chosen, -1
    // when the operator cancels.
    virtual int Choose(const QString &text, const QStringList &items);
};

// The installed implementation; without one, texts go to stderr, questions are answered No
// and choices cancelled.
TMessages &Messages();

// Installs an implementation (not owned); nullptr restores the stderr default.
void SetMessages(TMessages *messages);
