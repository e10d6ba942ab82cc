#pragma once
// One application-wide broadcast that every base form listens to: reload the style set,
// reload the captions of the current language.

#include <QObject>

class TFormBroadcast : public QObject {
    Q_OBJECT

signals:
    void ReloadStype();
    void ReloadLanguage();
};

TFormBroadcast &FormBroadcast();

// Every open form reloads at once.
void BroadcastStype();
void BroadcastLanguage();
