#pragma once
// What the tests of the permission screens do with controllers, the permission trees and
// the floor grid.

#include "UAllControl.h"
#include "UControlAcsTree.h"
#include "UFloorGrid.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace acstree {

inline void AddController(const QString &name, const QString &serial, int address, bool elevator)
{
    RICControl c;
    c.ControlName = name;
    c.SerialNo = serial;
    c.Address = address;
    c.isST = elevator;
    ASSERT_TRUE(AllControl().AddControl(c));
    AllControl().InitAllData();
}

inline int Node(TControlAcsModel &m, const QString &name)
{
    for (int n : m.AllNodes())
        if (m.Record(n).Control.ControlName == name)
            return n;
    ADD_FAILURE() << "no row " << name.toStdString();
    return TListTreeModel::NoNode;
}

// As a click on the row's check box does.
inline void Tick(TControlAcsModel &m, const QString &name, bool on = true)
{
    m.setData(m.IndexOf(Node(m, name)), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

inline QStringList Ticked(TControlAcsModel &m)
{
    QStringList out;
    for (int n : m.CheckedNodes())
        out << m.Record(n).Control.ControlName;
    return out;
}

inline QStringList Names(TControlAcsModel &m)
{
    QStringList out;
    for (int n : m.AllNodes())
        out << m.Record(n).Control.ControlName;
    return out;
}

inline void DoubleClick(TFloorGrid *grid, int row, int col)
{
    QTest::mouseDClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(row, col).center());
}

} // namespace acstree
