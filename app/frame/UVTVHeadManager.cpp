/*
 * Reads and writes one form's column settings for its list trees through an ini file, keyed by
 * each tree's object name. LoadVTV is the entry point: LoadFrmIni fills Items from the file and
 * ApplyToVTV pushes widths and visibility into the tree. When the file has no width keys,
 * LoadFrmVTV takes the tree's current columns and SaveToFile writes them. Items is the state the
 * methods share: ShowVTVHeadSet lists it with check boxes and SaveToFile stores it.
 */
#include "UVTVHeadManager.h"

#include "UListTree.h"
#include "UProgramDir.h"

#include <QDir>
#include <QHeaderView>

namespace {

QString WideSection(const TListTree &VTV)
{
    return VTV.objectName() + QStringLiteral("Wide");
}

QString VisibleSection(const TListTree &VTV)
{
    return VTV.objectName() + QStringLiteral("Visible");
}

QString TablePath(const QString &className)
{
    const QString folder = DataDir() + QStringLiteral("icConfig/Table/");
    // The folder is created on every path lookup so that a later write has somewhere to go; a
    // failing mkpath is not reported.
    QDir().mkpath(folder);
    // For example, class TFrmCard gives icConfig/Table/ICTFrmCard.ini under the data folder.
    return folder + QStringLiteral("IC") + className + QStringLiteral(".ini");
}

} // namespace

TVTVHeadManager::TVTVHeadManager(const QString &className)
    : FFileName(className)
    , FIniFile(TablePath(className))
{
}

bool TVTVHeadManager::LoadFrmIni(const TListTree &VTV)
{
    Items.clear();
    // Only the number of keys in the width section counts, not their names: three keys give
    // columns 0, 1 and 2 even if they were written as W0, W5 and W9.
    const int count = int(FIniFile.ReadSection(WideSection(VTV)).size());
    for (int i = 0; i < count; ++i) {
        RHeadData d;
        d.index = i;
        d.Key = d.KeyCaption = d.Keyvisible = d.Keywide = QString::number(i);
        // Captions come from the model, not from the file; without a model they stay empty.
        d.Caption = VTV.ListModel() ? VTV.ListModel()->ColumnCaption(i) : QString();
        // A missing key gives width 50, and a missing visibility key gives visible.
        d.Wide = FIniFile.ReadInteger(WideSection(VTV), QStringLiteral("W%1").arg(i), 50);
        d.Visible = FIniFile.ReadBool(VisibleSection(VTV), QStringLiteral("V%1").arg(i), true);
        Items.append(d);
    }
    return !Items.isEmpty();
}

void TVTVHeadManager::LoadFrmVTV(const TListTree &VTV)
{
    Items.clear();
    for (int i = 0; i < VTV.ColumnCount(); ++i) {
        RHeadData d;
        d.index = i;
        d.Key = d.KeyCaption = d.Keyvisible = d.Keywide = QString::number(i);
        d.Caption = VTV.ListModel()->ColumnCaption(i);
        d.Visible = VTV.ColumnVisible(i);
        d.Wide = VTV.ColumnWidth(i);
        Items.append(d);
    }
}

void TVTVHeadManager::ApplyToVTV(TListTree &VTV) const
{
    for (const RHeadData &d : Items) {
        // Records for columns the tree does not have are skipped, so a stale file cannot index
        // past the last column.
        if (d.index < 0 || d.index >= VTV.ColumnCount())
            continue;
        VTV.SetColumnWidth(d.index, d.Wide);
        VTV.SetColumnVisible(d.index, d.Visible);
    }
}

TStatus TVTVHeadManager::SaveToFile(const TListTree &VTV)
{
    for (const RHeadData &d : Items) {
        // The first failed write stops the save; keys already written stay, so the file can hold a
        // partial set.
        if (TStatus s
            = FIniFile.WriteBool(VisibleSection(VTV), QStringLiteral("V%1").arg(d.index), d.Visible);
            !s)
            return s;
        if (TStatus s = FIniFile.WriteInteger(WideSection(VTV), QStringLiteral("W%1").arg(d.index), d.Wide);
            !s)
            return s;
    }
    return {};
}

void TVTVHeadManager::LoadVTV(TListTree &VTV)
{
    if (LoadFrmIni(VTV)) {
        ApplyToVTV(VTV);
        return;
    }
    LoadFrmVTV(VTV);
    SaveToFile(VTV); // a refused write only means the designed columns are shown next time too
}

int TVTVHeadManager::GetHeigh(const QString &AName) const
{
    const int h = FIniFile.ReadInteger(AName, QStringLiteral("Heigh"), DefaultHeigh);
    // Above 200 reads as 30 and below 1 as the default 20; for example, 250 gives 30 and 0 gives
    // 20.
    if (h > 200)
        return 30;
    return h < 1 ? DefaultHeigh : h; // rows of no height would hide the whole list
}

TStatus TVTVHeadManager::SetHeigh(const QString &AName, int Value)
{
    return FIniFile.WriteInteger(AName, QStringLiteral("Heigh"), Value);
}

void TVTVHeadManager::SetVTVHeigh(TListTree &VTV, int AHeigh)
{
    VTV.SetDefaultNodeHeight(AHeigh);
}

void TVTVHeadManager::ShowVTVHeadSet(TRecordTreeModel<RHeadData> &list) const
{
    list.BeginUpdate();
    // The list is cleared first, so calling this again does not duplicate rows.
    list.Clear();
    for (const RHeadData &d : Items) {
        const int node = list.Append(d);
        list.SetCheckState(node, d.Visible ? Qt::Checked : Qt::Unchecked);
    }
    list.EndUpdate();
}
