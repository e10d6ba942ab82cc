/*
 * Builds the fixed catalogue of style-set pages, sections and keys that the style editor shows and
 * that StypeAllKeys flattens. Small factory helpers in the anonymous namespace create single keys
 * (colour, integer, bool, image, font group, display-style choice) and common key lists or
 * sections (panels, lines, fonts, frame colours, trees). BuildPages assembles thirteen pages from
 * these helpers. StypePages caches that result in a function-local static, so every caller sees
 * the same list and BuildPages runs only on the first call. StypeAllKeys walks the cached list,
 * expands each font entry into the five font keys and drops repeated section/key pairs.
 */
#include "UStypeKeys.h"

#include <QSet>

namespace {

using K = TStypeKeyKind;

// Each key helper fills RStypeKey in member order: key, kind, default, caption, no choices, and a
// first choice value of 0. Color and Int default to 0 unless a caller passes another value, as
// several sections below do.
RStypeKey Color(const QString &key, const QString &caption, int def = 0)
{
    return {key, K::Color, def, caption, {}, 0};
}
RStypeKey Int(const QString &key, const QString &caption, int def = 0)
{
    return {key, K::Integer, def, caption, {}, 0};
}
// Bool differs from the other helpers: its default is 1, so a switch reads as on unless the caller
// passes 0, as UseKQ does.
RStypeKey Bool(const QString &key, const QString &caption, int def = 1)
{
    return {key, K::Bool, def, caption, {}, 0};
}
// Images take no default parameter; the stored default is always 0.
RStypeKey Image(const QString &key, const QString &caption)
{
    return {key, K::Image, 0, caption, {}, 0};
}
// The font group has an empty key and the same caption everywhere. StypeAllKeys turns it into the
// five keys of StypeFontKeys under the section that holds it.
RStypeKey Font()
{
    return {QString(), K::Font, 0, QStringLiteral("字体"), {}, 0};
}
// The three captions are the choices for values 0, 1 and 2, in the order TStypePanel's VisualStyle
// uses them; the default is 0.
RStypeKey VisualStyle()
{
    return {QStringLiteral("VisualStyle"), K::Choice, 0, QStringLiteral("显示方式"),
            {QStringLiteral("纯色"), QStringLiteral("系统外观"), QStringLiteral("渐变")}, 0};
}

// Every panel section starts with the same four keys in this order: display style, gradient
// direction, start colour and stop colour. Only the stop colour gets a non-zero default.
QList<RStypeKey> PanelKeys(bool withFrame = true)
{
    QList<RStypeKey> keys {VisualStyle(), Int(QStringLiteral("GradientDirection"), QStringLiteral("渐变方向")),
                           Color(QStringLiteral("GradientColorStart"), QStringLiteral("起始颜色")),
                           Color(QStringLiteral("GradientColorStop"), QStringLiteral("结束颜色"), 500)};
    // withFrame adds the frame colour and the outer border. The status bar passes false and
    // appends only its own FlatColor, so it has no BorderOuter key.
    if (withFrame) {
        keys << Color(QStringLiteral("FlatColor"), QStringLiteral("边框颜色"), 500)
             << Int(QStringLiteral("BorderOuter"), QStringLiteral("外边框"));
    }
    return keys;
}

QList<RStypeKey> LineKeys()
{
    // The highlight choice lists captions for values 0, 1 and 2, matching TStypeLine's
    // HighlightLocation. Visible reads as on through Bool's default.
    return {Bool(QStringLiteral("Visible"), QStringLiteral("显示")),
            {QStringLiteral("HighlightLocation"), K::Choice, 0, QStringLiteral("高亮位置"),
             {QStringLiteral("无"), QStringLiteral("线前"), QStringLiteral("线后")}, 0},
            Color(QStringLiteral("color"), QStringLiteral("线颜色")),
            Color(QStringLiteral("HighlightColor"), QStringLiteral("高亮颜色"))};
}

// Section helpers pair a stored section name and caption with the preview kind that fits the key
// list. Panel passes withFrame through to PanelKeys.
RStypeSection Panel(const QString &section, const QString &caption, bool withFrame = true)
{
    return {section, caption, TStypePreview::Panel, PanelKeys(withFrame)};
}
RStypeSection Line(const QString &section, const QString &caption)
{
    return {section, caption, TStypePreview::Line, LineKeys()};
}
RStypeSection FontSection(const QString &section, const QString &caption)
{
    return {section, caption, TStypePreview::Font, {Font()}};
}
// A frame-colour section holds a single FlatColor key with default 0. Callers such as mainBox
// append further keys to it.
RStypeSection FrameColor(const QString &section, const QString &caption)
{
    return {section, caption, TStypePreview::Frame, {Color(QStringLiteral("FlatColor"), QStringLiteral("边框颜色"))}};
}

// Both list sections, VTV and VTVLeft, get the same six keys from here: background colour and
// image, header background, grid line, border colour and border width.
RStypeSection Tree(const QString &section, const QString &caption)
{
    return {section,
            caption,
            TStypePreview::Tree,
            {Color(QStringLiteral("Color"), QStringLiteral("背景颜色")),
             Image(QStringLiteral("Background"), QStringLiteral("背景图片")),
             Color(QStringLiteral("HeadBackColor"), QStringLiteral("表头背景")),
             Color(QStringLiteral("GridLineColor"), QStringLiteral("网格线颜色")),
             Color(QStringLiteral("BorderColor"), QStringLiteral("外框颜色")),
             Int(QStringLiteral("BorderWidth"), QStringLiteral("边框宽度"))}};
}

// Builds the pages in the order the editor shows them. Sections used in only one place are built
// inline below, reusable ones through the helpers. Each section is copied by value into its page.
QList<RStypePage> BuildPages()
{
    const QString main = QStringLiteral("MainTool");
    // The toolbar section starts empty and gets its keys appended in display order. These are the
    // height, the text-placement choice (four captions for 0 to 3), the full panel key list, the
    // button keys, the selection frame colour and finally the font group.
    RStypeSection toolbar {main, QStringLiteral("工具栏"), TStypePreview::Toolbar, {}};
    toolbar.Keys << Int(QStringLiteral("Heigh"), QStringLiteral("高度"))
                 << RStypeKey {QStringLiteral("TextOptions"), K::Choice, 0, QStringLiteral("文字位置"),
                               {QStringLiteral("图标下方"), QStringLiteral("只显示图标"), QStringLiteral("图标旁边"),
                                QStringLiteral("只显示文字")}, 0}
                 << PanelKeys()
                 << Int(QStringLiteral("ButtonVisualStyle"), QStringLiteral("按钮显示方式"))
                 << Int(QStringLiteral("ButtonGradientColorStyle"), QStringLiteral("按钮渐变方式"))
                 << Color(QStringLiteral("ButtonGradientColorStart"), QStringLiteral("按钮起始颜色"))
                 << Color(QStringLiteral("ButtonGradientColorStop"), QStringLiteral("按钮结束颜色"))
                 << Color(QStringLiteral("SelectionFrameColor"), QStringLiteral("选中框颜色")) << Font();

    // The main window box reuses the frame-colour section and adds the window colour as a second
    // key.
    RStypeSection mainBox = FrameColor(QStringLiteral("MainFormBox"), QStringLiteral("主界面边框"));
    mainBox.Keys << Color(QStringLiteral("WboxColor"), QStringLiteral("主界面颜色"));

    RStypeSection menu {QStringLiteral("PopMenuStype"), QStringLiteral("弹出菜单"), TStypePreview::Menu,
                        {Color(QStringLiteral("color"), QStringLiteral("背景颜色")),
                         Color(QStringLiteral("DisabledColor"), QStringLiteral("禁用文字颜色")),
                         Color(QStringLiteral("SelectBorderColor"), QStringLiteral("选中边框颜色")),
                         Color(QStringLiteral("SelectColor"), QStringLiteral("选中颜色")),
                         Color(QStringLiteral("SelectFontColor"), QStringLiteral("选中文字颜色")),
                         Color(QStringLiteral("IconBackColor"), QStringLiteral("图标背景颜色")),
                         Color(QStringLiteral("SeparatorColor"), QStringLiteral("分隔线颜色")),
                         Color(QStringLiteral("MenuBarColor"), QStringLiteral("菜单栏颜色")),
                         Bool(QStringLiteral("Gradient"), QStringLiteral("渐变")),
                         Bool(QStringLiteral("UseSystemColors"), QStringLiteral("使用系统颜色")),
                         Bool(QStringLiteral("UseSystemStype"), QStringLiteral("使用系统风格"))}};

    RStypeSection published {QStringLiteral("Published"), QStringLiteral("发行商信息"), TStypePreview::None, {}};
    // The publisher section holds 16 text keys in alternating order: Cap1, Txt1, Cap2, Txt2 and so
    // on up to Cap8, Txt8.
    for (int i = 1; i <= 8; ++i)
        published.Keys << RStypeKey {QStringLiteral("Cap%1").arg(i), K::Text, 0, QStringLiteral("标题%1").arg(i), {}, 0}
                       << RStypeKey {QStringLiteral("Txt%1").arg(i), K::Text, 0, QStringLiteral("内容%1").arg(i), {}, 0};

    // The << appends to the temporary list before it becomes the section's keys. The result is the
    // four panel keys followed by FlatColor.
    RStypeSection status {QStringLiteral("StatusBar"), QStringLiteral("状态栏"), TStypePreview::Status,
                          PanelKeys(false) << Color(QStringLiteral("FlatColor"), QStringLiteral("边框颜色"), 500)};

    RStypeSection progress {QStringLiteral("Progress"), QStringLiteral("进度条"), TStypePreview::Progress,
                            {Int(QStringLiteral("BarStyle"), QStringLiteral("进度条样式")),
                             Int(QStringLiteral("GradientDirection"), QStringLiteral("渐变方向")),
                             Color(QStringLiteral("BarColor"), QStringLiteral("进度颜色")),
                             Color(QStringLiteral("BarColorStop"), QStringLiteral("进度结束颜色"), 500),
                             Color(QStringLiteral("BackColor"), QStringLiteral("背景颜色")),
                             Color(QStringLiteral("BackColorStop"), QStringLiteral("背景结束颜色"), 500),
                             Color(QStringLiteral("FlatColor"), QStringLiteral("边框颜色"), 500),
                             Color(QStringLiteral("BorderColor"), QStringLiteral("外框颜色"), 500)}};

    // The icon section shares the MainTool section name with the toolbar, so both write into the
    // same stored section. Its keys ICO1 to ICO18 do not collide with the toolbar's keys.
    RStypeSection icons {main, QStringLiteral("工具栏图标"), TStypePreview::None, {}};
    for (int i = 1; i <= 18; ++i)
        icons.Keys << Image(QStringLiteral("ICO%1").arg(i), QStringLiteral("图标%1").arg(i));

    RStypeSection edit {QStringLiteral("TEdit"), QStringLiteral("输入框"), TStypePreview::Edit,
                        {Int(QStringLiteral("FrameStyle"), QStringLiteral("边框样式"), 1),
                         Int(QStringLiteral("FrameHotStyle"), QStringLiteral("热点边框样式"), 1),
                         Color(QStringLiteral("BColor"), QStringLiteral("背景颜色"), 100),
                         Color(QStringLiteral("FrameColor"), QStringLiteral("边框颜色"), 100),
                         Color(QStringLiteral("FrameHotColor"), QStringLiteral("热点边框颜色"), 100),
                         Color(QStringLiteral("FocusColor"), QStringLiteral("焦点颜色"), 100), Font()}};

    RStypeSection button {QStringLiteral("Button"), QStringLiteral("按钮"), TStypePreview::Button,
                          {Color(QStringLiteral("Color"), QStringLiteral("按钮颜色")),
                           Color(QStringLiteral("HotTrackColor"), QStringLiteral("热点颜色")),
                           Bool(QStringLiteral("ThemeAware"), QStringLiteral("跟随系统主题")),
                           Bool(QStringLiteral("HotTrack"), QStringLiteral("热点跟踪"))}};

    RStypeSection tabs {QStringLiteral("PageControl"), QStringLiteral("分页"), TStypePreview::Tabs,
                        {Color(QStringLiteral("TabColor"), QStringLiteral("页签颜色")),
                         Color(QStringLiteral("FlatColor"), QStringLiteral("边框颜色")),
                         Color(QStringLiteral("Unselected"), QStringLiteral("未选中页签颜色"))}};

    // Only UseKQ overrides the Bool default, so it reads as off unless stored otherwise.
    RStypeSection other {QStringLiteral("Config"), QStringLiteral("功能开关"), TStypePreview::None,
                         {Bool(QStringLiteral("CloseOpenDoorNemu"), QStringLiteral("关闭开门菜单")),
                          Bool(QStringLiteral("OpenDoorAskUser"), QStringLiteral("开门前询问")),
                          Bool(QStringLiteral("UseKQ"), QStringLiteral("使用考勤"), 0)}};
    RStypeSection elevator {QStringLiteral("ColorConfig"), QStringLiteral("电梯颜色"), TStypePreview::None,
                            {Color(QStringLiteral("Elevate_Open"), QStringLiteral("电梯开放颜色")),
                             Color(QStringLiteral("Elevate_Close"), QStringLiteral("电梯关闭颜色"))}};
    // ThirdExe is the only File key; the program icon is an Image like the toolbar icons.
    RStypeSection program {QStringLiteral("Software"), QStringLiteral("程序"), TStypePreview::None,
                           {Image(QStringLiteral("ICO"), QStringLiteral("程序图标")),
                            {QStringLiteral("ThirdExe"), K::File, 0, QStringLiteral("外部程序"), {}, 0}}};

    // Thirteen pages. FormLogin appears twice, as the login title panel and as the login image
    // section, so both pages write into one stored section. StypeAllKeys lists each of its keys
    // once.
    return {
        {QStringLiteral("TabMainTitle"), QStringLiteral("主界面标题栏"), {toolbar, mainBox}},
        {QStringLiteral("TabFormTitle"), QStringLiteral("对话框标题栏"),
         {Line(QStringLiteral("FormTopLine"), QStringLiteral("标题下方线")),
          Line(QStringLiteral("FormLineBT1"), QStringLiteral("分隔线1")),
          Line(QStringLiteral("FormLineBT2"), QStringLiteral("分隔线2"))}},
        {QStringLiteral("TabLoginTitle"), QStringLiteral("登录框标题栏"),
         {Panel(QStringLiteral("FormLogin"), QStringLiteral("标题面板")),
          Line(QStringLiteral("FormLoginTopLine"), QStringLiteral("标题下方线"))}},
        {QStringLiteral("TabLogin"), QStringLiteral("登录界面"),
         {{QStringLiteral("FormLogin"), QStringLiteral("登录图片"), TStypePreview::None,
           {Image(QStringLiteral("FormLoginICO"), QStringLiteral("登录图标")),
            Image(QStringLiteral("FormLoginBackImage"), QStringLiteral("背景图片"))}}}},
        {QStringLiteral("TabMenu"), QStringLiteral("菜单风格"), {menu}},
        {QStringLiteral("TabDialog"), QStringLiteral("对话界面"),
         {Panel(QStringLiteral("FormPanel"), QStringLiteral("内容面板")),
          Panel(QStringLiteral("FormBPanel"), QStringLiteral("按钮面板")),
          Line(QStringLiteral("FormBLine"), QStringLiteral("按钮上方线")),
          FrameColor(QStringLiteral("FormBox"), QStringLiteral("对话框边框"))}},
        {QStringLiteral("TabPublished"), QStringLiteral("发行商"),
         {published, FontSection(QStringLiteral("PublishedCapFont"), QStringLiteral("标题字体")),
          FontSection(QStringLiteral("PublishedTxtFont"), QStringLiteral("内容字体"))}},
        {QStringLiteral("TabMain"), QStringLiteral("主界面"),
         {status, {QStringLiteral("Form"), QStringLiteral("界面颜色"), TStypePreview::Form,
                   {Color(QStringLiteral("FormOtherColor"), QStringLiteral("界面颜色"))}},
          progress}},
        {QStringLiteral("TabTable"), QStringLiteral("表格"),
         {Tree(QStringLiteral("VTV"), QStringLiteral("列表")), FontSection(QStringLiteral("VTVFont"), QStringLiteral("列表字体")),
          FontSection(QStringLiteral("VTVHeaderFont"), QStringLiteral("表头字体")),
          Tree(QStringLiteral("VTVLeft"), QStringLiteral("左侧列表")),
          FontSection(QStringLiteral("VTVLeftFont"), QStringLiteral("左侧列表字体"))}},
        {QStringLiteral("TabIcons"), QStringLiteral("图标"), {icons, program}},
        {QStringLiteral("TabOther"), QStringLiteral("其他"),
         {other, elevator, FrameColor(QStringLiteral("FormLingLine"), QStringLiteral("分隔边框"))}},
        {QStringLiteral("TabAbout"), QStringLiteral("关于界面"),
         {Panel(QStringLiteral("FormAbort"), QStringLiteral("信息面板")),
          FrameColor(QStringLiteral("FormAbortBox"), QStringLiteral("信息面板边框")),
          {QStringLiteral("FormAbout"), QStringLiteral("关于图片"), TStypePreview::None,
           {Image(QStringLiteral("FormAboutLog"), QStringLiteral("标志图片")),
            Image(QStringLiteral("FormAboutBack"), QStringLiteral("背景图片"))}}}},
        {QStringLiteral("TabStandard"), QStringLiteral("标准界面"),
         {FontSection(QStringLiteral("FormFont"), QStringLiteral("界面字体")), edit, button,
          FontSection(QStringLiteral("ButtonFont"), QStringLiteral("按钮字体")), tabs}},
    };
}

} // namespace

// Returns a const reference to the one cached list, so callers cannot change it.
const QList<RStypePage> &StypePages()
{
    // Initialised on the first call. C++ makes this initialisation run once even when several
    // threads call at the same time.
    static const QList<RStypePage> pages = BuildPages();
    return pages;
}

// StypeAllKeys lists a font group's keys in this order.
QStringList StypeFontKeys()
{
    return {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Color"), QStringLiteral("Charset"),
            QStringLiteral("Style")};
}

// The result follows page order, then section order, then key order, with each pair kept at its
// first appearance.
QList<QPair<QString, QString>> StypeAllKeys()
{
    QList<QPair<QString, QString>> out;
    QSet<QString> seen;
    auto add = [&](const QString &section, const QString &key) {
        // Lower-casing makes the check case-insensitive: a pair that differs from an earlier one
        // only in letter case is dropped, and the first spelling is kept. Example: 'VTV' with
        // 'Color' and a later 'vtv' with 'color' give one entry, ('VTV', 'Color').
        const QString id = section.toLower() + QLatin1Char('/') + key.toLower();
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append({section, key});
        }
    };
    for (const RStypePage &page : StypePages())
        for (const RStypeSection &s : page.Sections)
            for (const RStypeKey &k : s.Keys) {
                // A font entry's own empty key is never added. Instead its five font keys go under
                // the section; for example, VTVFont gives VTVFont/Name, VTVFont/Size and so on.
                if (k.Kind == TStypeKeyKind::Font)
                    for (const QString &f : StypeFontKeys())
                        add(s.Section, f);
                else
                    add(s.Section, k.Key);
            }
    return out;
}
