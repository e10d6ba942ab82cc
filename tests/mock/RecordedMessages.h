#pragma once
// Test double of the message seam: records every box and answers questions from a queue.

#include "UMessages.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

struct RRecordedMessage {
    enum Kind { Info, Error, Ask, AskOk, Choose };
    Kind kind;
    QString text;

    bool operator==(const RRecordedMessage &o) const { return kind == o.kind && text == o.text; }
};

class TRecordedMessages : public TMessages {
public:
    // Installs itself for its lifetime and restores the default afterwards.
    TRecordedMessages() { SetMessages(this); }
    ~TRecordedMessages() override { SetMessages(nullptr); }
    TRecordedMessages(const TRecordedMessages &) = delete;
    TRecordedMessages &operator=(const TRecordedMessages &) = delete;

    void Info(const QString &text) override { Records.append({RRecordedMessage::Info, text}); }
    void Error(const QString &text) override { Records.append({RRecordedMessage::Error, text}); }
    bool Ask(const QString &text) override { return Answer(RRecordedMessage::Ask, text); }
    bool AskOkCancel(const QString &text) override { return Answer(RRecordedMessage::AskOk, text); }

    int Choose(const QString &text, const QStringList &items) override
    {
        Records.append({RRecordedMessage::Choose, text});
        ChoiceItems.append(items);
        return Choices.isEmpty() ? -1 : Choices.dequeue();
    }

    // The next questions are answered in this order; then DefaultAnswer.
    void QueueAnswer(bool yes) { Answers.enqueue(yes); }
    // The next choices take these indexes (-1: cancelled); then cancelled.
    void QueueChoice(int index) { Choices.enqueue(index); }
    void Clear()
    {
        Records.clear();
        ChoiceItems.clear();
    }

    // Called with each question before it is answered (e.g. to lay the next card).
    std::function<void(const QString &)> OnAsk;

    QList<RRecordedMessage> Records;
    QList<QStringList> ChoiceItems; // the items offered by each choice, in order
    QQueue<bool> Answers;
    QQueue<int> Choices;
    bool DefaultAnswer = false;

private:
    bool Answer(RRecordedMessage::Kind kind, const QString &text)
    {
        Records.append({kind, text});
        if (OnAsk)
            OnAsk(text);
        return Answers.isEmpty() ? DefaultAnswer : Answers.dequeue();
    }
};
