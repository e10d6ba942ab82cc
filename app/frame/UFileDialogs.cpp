/*
 * Gives the Qt implementations of the dialog seam and the queue-driven test double. FileDialogs
 * returns the installed object if one is set, or else a function-local Qt-backed instance.
 * TQueuedFileDialogs answers from queues filled in advance and records the filters and start
 * folders it was asked for.
 */
#include "UFileDialogs.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFileDialog>

namespace {
TFileDialogs *Installed = nullptr;
}

QString TFileDialogs::SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, const QString &defaultSuffix)
{
    // A dialog object is used instead of the static helper so a default suffix can be set. A
    // cancel, or an accept with no file, returns an empty string.
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString TFileDialogs::OpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString TFileDialogs::ExistingFolder(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor TFileDialogs::Color(QWidget *parent, const QColor &initial)
{
    return QColorDialog::getColor(initial, parent);
}

std::optional<QFont> TFileDialogs::Font(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent);
    // getFont leaves ok false when the user cancels, which becomes nullopt.
    return ok ? std::optional<QFont>(f) : std::nullopt;
}

TFileDialogs &FileDialogs()
{
    static TFileDialogs qtDialogs;
    // The installed object is not owned, so it must outlive every call made while it is installed.
    return Installed ? *Installed : qtDialogs;
}

void SetFileDialogs(TFileDialogs *dialogs)
{
    Installed = dialogs;
}

// The filter is recorded before answering. An empty queue answers with an empty name, the same as
// a cancel.
QString TQueuedFileDialogs::SaveFileName(QWidget *, const QString &, const QString &, const QString &filter,
                                         const QString &)
{
    Filters.append(filter);
    return FNames.isEmpty() ? QString() : FNames.dequeue();
}

QString TQueuedFileDialogs::OpenFileName(QWidget *, const QString &, const QString &, const QString &filter)
{
    Filters.append(filter);
    return FNames.isEmpty() ? QString() : FNames.dequeue();
}

QString TQueuedFileDialogs::ExistingFolder(QWidget *, const QString &, const QString &dir)
{
    // Only the start folder is recorded. The caption is ignored.
    Folders.append(dir);
    return FFolders.isEmpty() ? QString() : FFolders.dequeue();
}

QColor TQueuedFileDialogs::Color(QWidget *, const QColor &)
{
    return FColors.isEmpty() ? QColor() : FColors.dequeue();
}

std::optional<QFont> TQueuedFileDialogs::Font(QWidget *, const QFont &)
{
    return FFonts.isEmpty() ? std::nullopt : std::optional<QFont>(FFonts.dequeue());
}
