// The style editor and the toolbar dialog on a throwaway program folder, for looking at
// them (screenshots under Xvfb, tools/style-demo.sh).
//
//   lumora-style-demo editor <page> [dark set file]    the style editor at that page
//   lumora-style-demo toolbar                           the toolbar dialog
//
// With a dark set file the folder holds two sets, "默认" and "深色", the dark one current.

#include "UAllLanguage.h"
#include "UFrmBttnConfig.h"
#include "UFrmStypeConfig.h"
#include "UIniFile.h"
#include "UMessagesGui.h"
#include "UProgramDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString which = args.value(1, QStringLiteral("editor"));
    QTemporaryDir folder;
    SetProgramDirForTest(folder.path() + QLatin1Char('/'));
    TIniFile config(folder.filePath(QStringLiteral("Config.ini")));
    config.WriteString(QStringLiteral("CLIENT"), QStringLiteral("SoftwareName"), QStringLiteral("Lumora 门禁管理系统"));
    config.WriteString(QStringLiteral("CLIENT"), QStringLiteral("Ver"), QStringLiteral("1.0"));
    InstallGuiMessages();
    SeedLanguageFiles();
    SetLanguage(qEnvironmentVariableIntValue("LUMORA_LANGUAGE"));

    const QString dark = args.value(3);
    if (!dark.isEmpty()) {
        TIniFile list(folder.filePath(QStringLiteral("icConfig/StypeConfig.ini")));
        list.WriteString(QStringLiteral("Stype"), QStringLiteral("0"), QStringLiteral("默认"));
        list.WriteString(QStringLiteral("Stype"), QStringLiteral("1"), QStringLiteral("深色"));
        list.WriteInteger(QStringLiteral("DefaultSType"), QStringLiteral("DefaultSType"), 1);
        QDir().mkpath(folder.filePath(QStringLiteral("icConfig/Stype/Stype1")));
        QFile::copy(dark, folder.filePath(QStringLiteral("icConfig/Stype/Stype1/Stype.ini")));
    }

    std::unique_ptr<QDialog> dlg;
    if (which == QLatin1String("toolbar")) {
        dlg = std::make_unique<TFrmBttnConfig>(QList<RToolItem> {
            {QStringLiteral("Action_Home"), QStringLiteral("首页")}, {QStringLiteral("Action_Write"), QStringLiteral("系统卡")},
            {QStringLiteral("Action_Dev"), QStringLiteral("控制器")}, {QStringLiteral("Action_Access"), QStringLiteral("预定义权限")},
            {QStringLiteral("Action_Cards"), QStringLiteral("卡片管理")}, {QStringLiteral("Action_Black"), QStringLiteral("黑名单")},
            {QStringLiteral("Action_Log"), QStringLiteral("日志")}, {QStringLiteral("ToolSpacer1"), QStringLiteral("分隔线")},
            {QStringLiteral("Action_Lock"), QStringLiteral("锁定")}, {QStringLiteral("Action_Unlock"), QStringLiteral("解锁")},
            {QStringLiteral("Action_About"), QStringLiteral("关于")}, {QStringLiteral("Action_USB"), QStringLiteral("USB")}});
    } else {
        auto *editor = new TFrmStypeConfig;
        dlg.reset(editor);
        const int page = args.value(2).toInt();
        editor->PageControl->setCurrentIndex(page);
        // The section with the most to show on each page.
        if (auto *list = editor->SectionList(editor->PageControl->currentWidget()->objectName()))
            list->setCurrentRow(qEnvironmentVariableIntValue("LUMORA_SECTION"));
    }
    dlg->move(0, 0);
    dlg->show();
    return app.exec();
}
