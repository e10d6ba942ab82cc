#pragma once
// File, folder and colour dialogs through one seam, like the message boxes: the program uses
// the Qt dialogs, tests install TQueuedFileDialogs and queue the next answers.

#include <QColor>
#include <QFont>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

class TFileDialogs {
public:
    virtual ~TFileDialogs() = default;

    // Filters in Qt form ("Word file(*.Rtf) (*.rtf)", several separated by ";;"). An empty
    // text means the user cancelled. defaultSuffix is added to a name typed without one.
    virtual QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, const QString &defaultSuffix);
    virtual QString OpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter);
    virtual QString ExistingFolder(QWidget *parent, const QString &caption, const QString &dir);
    // An invalid colour means the user cancelled.
    virtual QColor Color(QWidget *parent, const QColor &initial);
    // Nothing means the user cancelled.
    virtual std::optional<QFont> Font(QWidget *parent, const QFont &initial);
};

TFileDialogs &FileDialogs();
// Installs an implementation (not owned); nullptr restores the Qt dialogs.
void SetFileDialogs(TFileDialogs *dialogs);

// Test double: answers from queues (an empty queue answers "cancelled") and records what
// was asked.
class TQueuedFileDialogs : public TFileDialogs {
public:
    void setNextFileName(const QString &name) { FNames.enqueue(name); }
    void setNextFolder(const QString &folder) { FFolders.enqueue(folder); }
    void setNextColor(const QColor &color) { FColors.enqueue(color); }
    void setNextFont(const QFont &font) { FFonts.enqueue(font); }

    QString SaveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter,
                         const QString &defaultSuffix) override;
    QString OpenFileName(QWidget *, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString ExistingFolder(QWidget *, const QString &caption, const QString &dir) override;
    QColor Color(QWidget *, const QColor &initial) override;
    std::optional<QFont> Font(QWidget *, const QFont &initial) override;

    QStringList Filters; // filter text of every file dialog asked, in order
    QStringList Folders; // start folder of every folder dialog asked

private:
    QQueue<QString> FNames;
    QQueue<QString> FFolders;
    QQueue<QColor> FColors;
    QQueue<QFont> FFonts;
};
