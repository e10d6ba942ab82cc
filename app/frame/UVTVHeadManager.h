#pragma once
// Column settings of one form: widths, visibility and row height of its list trees, kept in
// icConfig/Table/IC<form class>.ini. Section <tree>Wide holds W0, W1, ... (pixels),
// <tree>Visible holds V0, V1, ..., section <tree> holds Heigh.

#include "UIniFile.h"

#include <QList>
#include <QString>

class TListTree;
template<class R> class TRecordTreeModel;

struct RHeadData {
    int index = 0;
    QString Caption;
    bool Visible = true;
    int Wide = 50;
    QString KeyCaption;
    QString Keyvisible;
    QString Keywide;
    QString Key;
};

class TVTVHeadManager {
public:
    explicit TVTVHeadManager(const QString &className);

    const QString &FileName() const { return FFileName; } // the form class name
    QString FilePath() const { return FIniFile.fileName(); }
    QList<RHeadData> Items;

    // Records from the file: as many columns as the width section has keys. True when any.
    bool LoadFrmIni(const TListTree &VTV);
    // Records from the tree's columns as they are now.
    void LoadFrmVTV(const TListTree &VTV);
    // Width and visibility of every record whose column exists in the tree.
    void ApplyToVTV(TListTree &VTV) const;
    // Visibility key then width key per record.
    TStatus SaveToFile(const TListTree &VTV);
    // Apply the file; without one, write the tree as designed so the file exists.
    void LoadVTV(TListTree &VTV);

    static constexpr int DefaultHeigh = 20;
    // Row height stored for a tree; above 200 reads as 30.
    int GetHeigh(const QString &AName) const;
    TStatus SetHeigh(const QString &AName, int Value);
    static void SetVTVHeigh(TListTree &VTV, int AHeigh);
    // One check-box row per record, ticked when the column is visible.
    void ShowVTVHeadSet(TRecordTreeModel<RHeadData> &list) const;

private:
    QString FFileName;
    TIniFile FIniFile;
};
