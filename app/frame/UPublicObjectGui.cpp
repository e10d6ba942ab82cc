/*
 * Turns a list tree's visible columns and rows into tab or plain text, HTML, RTF, XLSX or a
 * printout on the default printer. SaveVTVData picks the writer by filter index, and
 * ExportFileName forces the matching extension. Each exporter reads captions and cell texts from
 * the tree's model, walking AllNodes in display order over VisibleColumns. Files are written whole
 * through QSaveFile. The rest are picture helpers (a scaling photo box, JPEG conversion, animated
 * or still label images, image lists) and small folder, check-box, combo-box and label-layout
 * helpers.
 */
#include "UPublicObjectGui.h"

#include "UAllLanguage.h"
#include "UFileDialogs.h"
#include "UListTree.h"
#include "UProgramDir.h"
#include "UPublicObject.h"
#include "UTableFile.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

// ---------------------------------------------------------------- export

QString ExportFilter(int FilterIndex)
{
    // Gives the caption and pattern of each file-dialog filter. The tab-text and workbook captions
    // go through LangStr with a Chinese fallback, and an unknown index gives an empty string.
    switch (FilterIndex) {
    case ekRtf:
        return QStringLiteral("Word file(*.Rtf) (*.rtf)");
    case ekTxt:
        return QStringLiteral("(*.TXT) (*.txt)");
    case ekHtml:
        return QStringLiteral("(*.Html) (*.Html)");
    case ekTabText:
        return LangStr(QStringLiteral("TabTextFilter"), QStringLiteral("制表符文本")) + QStringLiteral(" (*.txt)");
    case ekXlsx:
        return LangStr(QStringLiteral("XlsxFilter"), QStringLiteral("Excel 工作簿")) + QStringLiteral(" (*.xlsx)");
    default:
        return QString();
    }
}

QString ExportDefaultExt(int FilterIndex)
{
    // Gives the extension, without a dot, for each filter; both text kinds use txt.
    switch (FilterIndex) {
    case ekRtf:
        return QStringLiteral("rtf");
    case ekTxt:
        return QStringLiteral("txt");
    case ekHtml:
        return QStringLiteral("Html");
    case ekTabText:
        return QStringLiteral("txt");
    case ekXlsx:
        return QStringLiteral("xlsx");
    default:
        return QString();
    }
}

namespace {

// The extension after the last '.' of the file name part is replaced (or added).
QString ChangeFileExt(const QString &name, const QString &ext)
{
    // Only a dot after the last '/' counts. '/x/r.txt' becomes '/x/r' plus ext, while '/a.b/c' has
    // no extension and becomes '/a.b/c' plus ext.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? name.left(dot) : name) + ext;
}

QList<int> ExportColumns(TListTree &VTV)
{
    return VTV.VisibleColumns();
}

QString CellOf(TListTreeModel &m, int node, int column)
{
    return m.CellText(node, column);
}

QString HtmlEscape(const QString &s)
{
    return s.toHtmlEscaped();
}

QByteArray RtfEscape(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t' || u == '\n' || u == '\r') {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

TStatus WriteWhole(const QString &fileName, const QByteArray &content)
{
    // QSaveFile writes to a temporary file, and commit() replaces the target only after everything
    // was written. A failed open, a short write or a failed commit returns the file name with the
    // error text.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        return RError {QStringLiteral("%1: %2").arg(fileName, f.errorString())};
    return {};
}

} // namespace

QString ExportFileName(const QString &FileName, int FilterIndex)
{
    // Forces the extension of the chosen format. HTML keeps any name containing a '.' and adds
    // '.html' only to a name without one. An unknown index returns the name unchanged.
    switch (FilterIndex) {
    case ekRtf:
        return ChangeFileExt(FileName, QStringLiteral(".rtf"));
    case ekTxt:
        return ChangeFileExt(FileName, QStringLiteral(".txt"));
    case ekHtml:
        return FileName.contains(QLatin1Char('.')) ? FileName : FileName + QStringLiteral(".html");
    case ekTabText:
        return ChangeFileExt(FileName, QStringLiteral(".txt"));
    case ekXlsx:
        return ChangeFileExt(FileName, QStringLiteral(".xlsx"));
    default:
        return FileName;
    }
}

QString VTVToText(TListTree &VTV, bool formulaGuard)
{
    TListTreeModel *m = VTV.ListModel();
    if (!m)
        return QString();
    // A spreadsheet opening the text runs a cell that starts with one of these as a formula.
    const auto guarded = [formulaGuard](QString cell) {
        // A tab inside a cell would split it into two columns, so it becomes a space.
        cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
        // Only tab-text exports set formulaGuard. A leading apostrophe makes a cell such as =1+1
        // load as text.
        if (formulaGuard && !cell.isEmpty()
            && QStringView(u"=+-@\r").contains(cell.front()))
            cell.prepend(QLatin1Char('\''));
        return cell;
    };
    const QList<int> cols = ExportColumns(VTV);
    QString out;
    QStringList cells;
    // Captions are guarded too, since a caption can start with one of these characters.
    for (int c : cols)
        cells << guarded(m->ColumnCaption(c));
    out += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    // Children follow their parent in display order with no indentation. Each row ends with CR LF.
    for (int n : m->AllNodes()) {
        cells.clear();
        for (int c : cols)
            cells << guarded(CellOf(*m, n, c));
        out += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return out;
}

QString VTVToHtml(TListTree &VTV)
{
    QString out
        = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html>\n<head>\n"
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                         "<title>Data export</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" "
                         "cellpadding=\"2\">\n");
    // Without a model, only an empty table is written. Captions and cells are HTML-escaped, so
    // tags in them show as text.
    if (TListTreeModel *m = VTV.ListModel()) {
        const QList<int> cols = ExportColumns(VTV);
        out += QStringLiteral("<tr>");
        for (int c : cols)
            out += QStringLiteral("<th>") + HtmlEscape(m->ColumnCaption(c)) + QStringLiteral("</th>");
        out += QStringLiteral("</tr>\n");
        for (int n : m->AllNodes()) {
            out += QStringLiteral("<tr>");
            for (int c : cols)
                out += QStringLiteral("<td>") + HtmlEscape(CellOf(*m, n, c)) + QStringLiteral("</td>");
            out += QStringLiteral("</tr>\n");
        }
    }
    out += QStringLiteral("</table>\n</body></html>\n");
    return out;
}

QByteArray VTVToRtf(TListTree &VTV)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg65001\\deff0{\\fonttbl{\\f0\\fnil Microsoft YaHei;}}\\uc1\n";
    TListTreeModel *m = VTV.ListModel();
    if (m) {
        const QList<int> cols = ExportColumns(VTV);
        auto row = [&](const QStringList &cells, bool bold) -> QByteArray {
            // Each row first declares its cell borders and cumulative right edges, because \cellx
            // takes a cell's right edge from the row's left rather than its width.
            QByteArray r = "\\trowd\\trgaph60";
            int right = 0;
            for (int c : cols) {
                // Uses 15 twips per pixel, and widths under 20 pixels count as 20. Columns 100 and
                // 50 pixels wide end at 1500 and 2250.
                right += qMax(VTV.header()->sectionSize(c), 20) * 15; // pixels to twips
                r += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
                    + QByteArray::number(right);
            }
            r += '\n';
            // Writes one paragraph per cell. In the header row, \b turns bold on and \b0 ends it
            // before \cell.
            for (const QString &cell : cells)
                r += QByteArray("\\pard\\intbl") + (bold ? "\\b " : " ") + RtfEscape(cell)
                    + (bold ? "\\b0" : "") + "\\cell\n";
            return r + "\\row\n";
        };
        QStringList cells;
        for (int c : cols)
            cells << m->ColumnCaption(c);
        out += row(cells, true);
        for (int n : m->AllNodes()) {
            cells.clear();
            for (int c : cols)
                cells << CellOf(*m, n, c);
            out += row(cells, false);
        }
    }
    out += "}\n";
    return out;
}

TStatus PrintVTV(TListTree &VTV, QPrinter &printer)
{
    TListTreeModel *m = VTV.ListModel();
    if (!m)
        return RError {QStringLiteral("no list")};
    QPainter p;
    // If begin() fails, nothing is drawn and the error is returned.
    if (!p.begin(&printer))
        return RError {QStringLiteral("the printer could not be opened")};
    const QList<int> cols = ExportColumns(VTV);
    const QRect page = p.viewport();
    // Column widths as on screen, scaled to the page width.
    double total = 0;
    // Each visible column counts as at least 10 pixels, and the scale stretches them to the page.
    // Columns of 100 and 300 pixels on a 2000-unit page give scale 5 and edges at 0, 500 and 2000.
    for (int c : cols)
        total += qMax(VTV.header()->sectionSize(c), 10);
    const double scale = total > 0 ? page.width() / total : 1.0;
    QFont font = VTV.font();
    // Fonts below 9 points are raised to 9, and each row is 1.4 font heights tall.
    font.setPointSizeF(qMax(font.pointSizeF(), 9.0));
    p.setFont(font);
    const int lineH = int(p.fontMetrics().height() * 1.4);
    QList<int> xs;
    double x = 0;
    for (int c : cols) {
        xs << int(x);
        x += qMax(VTV.header()->sectionSize(c), 10) * scale;
    }
    // The page width closes the last cell, so xs holds one entry more than there are columns, and
    // xs[i + 1] exists for every cell.
    xs << page.width();
    // The header row gets a grey fill, and every row gets a grey rule beneath it. Each cell is
    // inset 4 units per side and elided on the right instead of wrapping.
    auto drawRow = [&](int y, const QStringList &cells, bool head) {
        if (head) {
            p.fillRect(QRect(0, y, page.width(), lineH), QColor(230, 230, 230));
        }
        p.setPen(QColor(160, 160, 160));
        p.drawLine(0, y + lineH, page.width(), y + lineH);
        p.setPen(Qt::black);
        for (int i = 0; i < cells.size(); ++i) {
            const QRect cell(xs[i] + 4, y, xs[i + 1] - xs[i] - 8, lineH);
            p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       p.fontMetrics().elidedText(cells[i], Qt::ElideRight, cell.width()));
        }
    };
    QStringList head;
    for (int c : cols)
        head << m->ColumnCaption(c);
    int y = 0;
    drawRow(y, head, true);
    y += lineH;
    for (int n : m->AllNodes()) {
        // A row that would run past the page bottom starts a new page, which repeats the header
        // row first.
        if (y + lineH > page.height()) {
            if (!printer.newPage()) {
                p.end();
                return RError {QStringLiteral("the printer refused a new page")};
            }
            y = 0;
            drawRow(y, head, true);
            y += lineH;
        }
        QStringList cells;
        for (int c : cols)
            cells << CellOf(*m, n, c);
        if (!cells.isEmpty())
            cells[0] = QString(m->Level(n) * 4, QLatin1Char(' ')) + cells[0];
        drawRow(y, cells, false);
        y += lineH;
    }
    if (!p.end())
        return RError {QStringLiteral("printing failed")};
    return {};
}

TStatus SaveVTVData(const QString &FileName, int FilterIndex, TListTree &VTV)
{
    switch (FilterIndex) {
    case ekPrinter: {
        // The printer kind ignores FileName and prints at high resolution on the system's default
        // printer. If there is none, it returns a translated error.
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return RError {LangStr(QStringLiteral("NoPrinter"), QStringLiteral("没有可用的打印机！"))};
        QPrinter printer(info, QPrinter::HighResolution);
        return PrintVTV(VTV, printer);
    }
    case ekRtf:
        return WriteWhole(ExportFileName(FileName, FilterIndex), VTVToRtf(VTV));
    case ekTxt:
    case ekTabText:
        // The byte-order mark tells spreadsheet programs the text is UTF-8, not the
        // system's legacy code page, so Chinese cells open readable.
        return WriteWhole(ExportFileName(FileName, FilterIndex),
                          QByteArrayLiteral("\xEF\xBB\xBF") + VTVToText(VTV, FilterIndex == ekTabText).toUtf8());
    case ekHtml:
        return WriteWhole(ExportFileName(FileName, FilterIndex), VTVToHtml(VTV).toUtf8());
    case ekXlsx:
        return VTVToXlsx(ExportFileName(FileName, FilterIndex), VTV);
    default:
        return RError {QStringLiteral("unknown export kind %1").arg(FilterIndex)};
    }
}

QVariant XlsxCellValue(const QString &text)
{
    // A number is an optional minus, an integer part of 1 to 15 digits with no leading zero, and
    // an optional fraction. So '42' becomes an integer and '-12.5' a double, while '007', '1.' and
    // a 16-digit code stay text.
    static const QRegularExpression number(QStringLiteral(R"(^-?(0|[1-9]\d{0,14})(\.\d+)?$)"));
    if (number.match(text).hasMatch())
        return text.contains(QLatin1Char('.')) ? QVariant(text.toDouble()) : QVariant(text.toLongLong());
    // Only the 10-character yyyy-MM-dd form becomes a date. Next come date-times with seconds,
    // then without seconds; anything else stays text.
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            return day;
    }
    for (const QString &form : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm")}) {
        const QDateTime moment = QDateTime::fromString(text, form);
        if (moment.isValid())
            return moment;
    }
    return text;
}

TStatus VTVToXlsx(const QString &FileName, TListTree &VTV)
{
    TListTreeModel *m = VTV.ListModel();
    if (!m)
        return RError {QStringLiteral("no list")};
    const QList<int> cols = ExportColumns(VTV);
    // Column widths in characters of the default font, from the list's pixels.
    const int charWidth = std::max(1, VTV.fontMetrics().averageCharWidth());
    std::vector<RXlsxColumn> columns;
    for (int c : cols)
        columns.push_back({m->ColumnCaption(c), std::max(4.0, double(VTV.header()->sectionSize(c)) / charWidth)});
    std::vector<std::vector<QVariant>> rows;
    for (int n : m->AllNodes()) {
        std::vector<QVariant> row;
        for (int c : cols)
            row.push_back(XlsxCellValue(CellOf(*m, n, c)));
        rows.push_back(std::move(row));
    }
    // The window title goes to the writer together with the columns and rows.
    return TXlsxWriter::Write(FileName, VTV.window()->windowTitle(), columns, rows);
}

// ---------------------------------------------------------------- photos

TPhotoBox::TPhotoBox(QWidget *parent)
    : QLabel(parent)
{
    setMinimumSize(16, 16);
}

bool TPhotoBox::LoadFromFile(const QString &fileName)
{
    QImageReader reader(fileName);
    // The format is taken before reading, and SetPicture keeps it, which lets Save2Jpg recognise a
    // JPEG source.
    const QByteArray format = reader.format();
    QImage img = reader.read();
    // An unreadable file clears the previous picture instead of keeping it.
    if (img.isNull()) {
        ClearPicture();
        return false;
    }
    SetPicture(img, format);
    return true;
}

bool TPhotoBox::LoadFromData(const QByteArray &data)
{
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QByteArray format = reader.format();
    QImage img = reader.read();
    if (img.isNull()) {
        ClearPicture();
        return false;
    }
    SetPicture(img, format);
    return true;
}

void TPhotoBox::SetPicture(const QImage &image, const QByteArray &format)
{
    FImage = image;
    // 'jpg', 'JPG' and 'JPEG' all become 'jpeg', the one spelling Save2Jpg tests for.
    FFormat = format.toLower() == "jpg" ? QByteArray("jpeg") : format.toLower();
    update();
}

void TPhotoBox::ClearPicture()
{
    FImage = QImage();
    FFormat.clear();
    update();
}

void TPhotoBox::paintEvent(QPaintEvent *event)
{
    // The label paints itself first, and the picture is drawn over its contents rectangle.
    QLabel::paintEvent(event);
    if (FImage.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRect target = contentsRect();
    // Proportional mode fits the image inside and centres it: a 400 by 200 image in a 100 by 100
    // box is drawn 100 by 50 at offset 0, 25. Otherwise the image is stretched to fill the box.
    if (FProportional) {
        const QSize fitted = FImage.size().scaled(target.size(), Qt::KeepAspectRatio);
        target = QRect(
            target.topLeft()
                + QPoint((target.width() - fitted.width()) / 2, (target.height() - fitted.height()) / 2),
            fitted);
    }
    p.drawImage(target, FImage);
}

void TPhotoBox::SetProportional(bool value)
{
    FProportional = value;
    update();
}

QVariant GetPhoto(const TPhotoBox &vImage)
{
    if (vImage.Picture().isNull())
        return QVariant();
    QByteArray bytes;
    {
        // First tries JPEG at quality 80 straight from the image. The scope closes this buffer
        // before bytes is reused.
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (vImage.Picture().save(&buf, "JPEG", 80))
            return bytes;
    }
    // Some pixel formats do not encode directly: go through a plain bitmap first.
    bytes.clear();
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The fallback uses the writer's default quality. A null variant means no picture, or that
    // both attempts failed.
    if (vImage.Picture().convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG"))
        return bytes;
    return QVariant();
}

std::unique_ptr<QBuffer> VariantToStream(const QVariant &value)
{
    // The caller owns the returned buffer, opened read-only over the variant's bytes.
    auto stream = std::make_unique<QBuffer>();
    stream->setData(value.toByteArray());
    stream->open(QIODevice::ReadOnly);
    return stream;
}

TResult<QString> Save2Jpg(const TPhotoBox &Image, const QString &FName)
{
    // A picture loaded as JPEG returns its file name untouched.
    if (Image.Format() == "jpeg")
        return FName;
    // Otherwise the file is read again from disk, not from the box, re-encoded as JPEG at quality
    // 80 and written back under the same absolute name, which is returned. So a.png then holds
    // JPEG bytes.
    const QString full = QFileInfo(FName).absoluteFilePath();
    QImage img(full);
    if (img.isNull())
        return RError {QStringLiteral("%1: not a readable picture").arg(full)};
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", 80))
        return RError {QStringLiteral("%1: JPEG encoding failed").arg(full)};
    if (TStatus s = WriteWhole(full, bytes); !s)
        return RError {s.error()};
    return full;
}

bool ShowImage(QLabel *image, const QString &fileName)
{
    if (!image)
        return false;
    // A previous movie is detached from the label and then deleted through the event loop.
    if (QMovie *old = image->movie()) {
        image->setMovie(nullptr);
        old->deleteLater();
    }
    QImageReader reader(fileName);
    // Only a file with more than one frame plays, as a movie owned by the label. An invalid movie
    // falls back to a still picture.
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        auto *movie = new QMovie(fileName, QByteArray(), image);
        if (movie->isValid()) {
            image->setMovie(movie);
            movie->start();
            return true;
        }
        delete movie;
    }
    // A still picture stretches to the label. A failed load still sets the empty pixmap and
    // returns false.
    const QPixmap pix(fileName);
    image->setPixmap(pix);
    image->setScaledContents(true);
    return !pix.isNull();
}

// ---------------------------------------------------------------- image lists

int TMyImage::AddPngList(const QString &fileName, TImageList &list) const
{
    // A missing file is looked up by its bare name in the style folder under DataDir().
    QString path = fileName;
    if (!QFileInfo::exists(path))
        path = DataDir() + QStringLiteral("icConfig/stype/stype0/") + QFileInfo(fileName).fileName();
    QImage img(path);
    if (img.isNull())
        return -1;
    // Each side over FMaxSize is clipped on its own, ignoring aspect: 64 by 32 with FMaxSize 24
    // becomes 24 by 24. FMaxSize of 0 or less turns scaling off.
    if (FMaxSize > 0 && (img.width() > FMaxSize || img.height() > FMaxSize))
        img = img.scaled(qMin(img.width(), FMaxSize), qMin(img.height(), FMaxSize), Qt::IgnoreAspectRatio,
                         Qt::FastTransformation);
    list.Images.append(QPixmap::fromImage(img));
    // Returns the new image's index, or -1 when the file can't be read.
    return int(list.Images.size()) - 1;
}

int SetImageListSize(const QString &fileName, TImageList &list)
{
    // Empties the list and takes its size from the sample file, or 24 by 24 if that is unreadable.
    // Returns the height.
    list.Images.clear();
    const QImage img(fileName);
    if (img.isNull()) {
        list.Size = QSize(24, 24);
        return 24;
    }
    list.Size = img.size();
    return img.height();
}

// ---------------------------------------------------------------- folders, trees, lists

bool BrowseForFolder(const QString &browseTitle, QString &selFolder)
{
    // selFolder is both the starting folder and the result. A cancelled dialog leaves it unchanged
    // and returns false.
    const QString chosen = FileDialogs().ExistingFolder(nullptr, browseTitle, selFolder);
    if (chosen.isEmpty())
        return false;
    selFolder = chosen;
    return true;
}

void SelectAllVTV(TListTree &VTV, bool Sel)
{
    // Ticks or unticks every check box. The view's row selection stays as it is.
    if (VTV.ListModel())
        VTV.ListModel()->SetAllChecked(Sel);
}

void ClearVTVSelected(TListTree &VTV)
{
    VTV.ClearSelected();
}

void ShowCardLevel(bool ShowAll, QComboBox *CBox)
{
    if (!CBox)
        return;
    CBox->clear();
    // The 'all' entry carries data -1, and each level carries its index. The first entry ends up
    // selected.
    if (ShowAll)
        CBox->addItem(PublicObject().AllStr(), -1);
    const QStringList levels = PublicObject().CardLevels();
    for (int i = 0; i < levels.size(); ++i)
        CBox->addItem(levels[i], i);
    CBox->setCurrentIndex(0);
}

void TPaceLabel::DoValueList(int height)
{
    // Hides empty value labels and spaces the rest down the height at a step of height / (shown +
    // 1), keeping each x. Three shown labels in 100 pixels sit at 25, 50 and 75.
    int visible = 0;
    for (QLabel *l : ValueLabel) {
        l->setVisible(!l->text().isEmpty());
        visible += l->text().isEmpty() ? 0 : 1;
    }
    const int step = height / (visible + 1);
    int k = 0;
    for (QLabel *l : ValueLabel)
        if (!l->text().isEmpty())
            l->move(l->x(), step * ++k);
}

void TPaceLabel::DoCaptionList(int height)
{
    // Counts the same non-empty value labels, so caption i lines up with value i. A caption whose
    // value is empty or missing is hidden.
    int visible = 0;
    for (QLabel *l : ValueLabel)
        visible += l->text().isEmpty() ? 0 : 1;
    const int step = height / (visible + 1);
    int k = 0;
    for (int i = 0; i < CaptionLabel.size(); ++i) {
        const bool shown = i < ValueLabel.size() && !ValueLabel[i]->text().isEmpty();
        CaptionLabel[i]->setVisible(shown);
        if (shown)
            CaptionLabel[i]->move(CaptionLabel[i]->x(), step * ++k);
    }
}
