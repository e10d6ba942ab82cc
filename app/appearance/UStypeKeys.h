#pragma once
// Every section and key of a style set, grouped the way the style editor shows them: pages
// by what the operator sees (title bars, dialogs, lists, menus, login...), each page a list
// of sections, each section its keys with their kind and reading default.

#include <QList>
#include <QString>
#include <QStringList>

enum class TStypeKeyKind {
    Color, // a Windows colour integer; the default means "the platform's colour"
    Integer,
    Choice, // an integer from a short list of named values (Choices)
    Bool,
    Text,
    Image, // a file name in the set's folder
    File, // a program file, stored as typed
    Font, // the font group: Name, Size, Color, Charset, Style
};

// What a section's preview shows.
enum class TStypePreview { None, Panel, Line, Font, Edit, Button, Tabs, Tree, Progress, Status, Menu, Frame, Form, Toolbar };

struct RStypeKey {
    QString Key; // for Font: empty (the group's five keys)
    TStypeKeyKind Kind = TStypeKeyKind::Integer;
    int Default = 0;
    QString Caption; // Chinese default of the caption
    QStringList Choices; // Chinese defaults of the named values 0, 1, ... (Choice)
    int ChoiceFirst = 0; // the value of the first choice
};

struct RStypeSection {
    QString Section; // in Stype.ini
    QString Caption; // Chinese default
    TStypePreview Preview = TStypePreview::None;
    QList<RStypeKey> Keys;
};

struct RStypePage {
    QString Name; // object name of the page
    QString Caption; // Chinese default
    QList<RStypeSection> Sections;
};

// The pages of the style editor, in order.
const QList<RStypePage> &StypePages();

// The five keys of the font group.
QStringList StypeFontKeys();

// Every (section, key) the editor writes, each once, sections and keys as stored.
QList<QPair<QString, QString>> StypeAllKeys();
