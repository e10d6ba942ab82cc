#pragma once
// The one seam every message box and yes/no question goes through. The GUI installs its
// dialog implementation at start-up; tests install a recorder that answers from a queue.

#include <QString>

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
};

// The installed implementation; without one, texts go to stderr and questions are answered No.
TMessages &Messages();

// Installs an implementation (not owned); nullptr restores the stderr default.
void SetMessages(TMessages *messages);
