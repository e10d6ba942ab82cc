#pragma once
// The window side of the shared helpers: list export and printing, photos, image lists,
// folder choice, check-box and selection helpers, the card-level list, label layout.

#include "UResult.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QVariant>

#include <memory>

class QBuffer;
class QComboBox;
class QPrinter;
class TListTree;

// ---- export and printing (the "打印" sub-items by tag)

// ekTabText: TAB-separated text for spreadsheets, cells that would run as formulas guarded.
enum TExportKind { ekPrinter = 0, ekRtf = 1, ekTxt = 2, ekHtml = 3, ekTabText = 4, ekXlsx = 5 };

// Save-dialog filter (Qt form) and default extension of tags 1 to 5.
QString ExportFilter(int FilterIndex);
QString ExportDefaultExt(int FilterIndex);
// The name the file is written under: the extension replaced by .rtf/.txt/.xlsx; for HTML
// ".html" appended only when the whole name holds no '.'.
QString ExportFileName(const QString &FileName, int FilterIndex);

// Tag 0 prints on the default printer (FileName unused); tags 1 to 5 write every row and
// visible column in display order (UTF-8 text; tag 5 a workbook) to a temporary file that
// replaces FileName only when complete: a failure leaves the old file.
TStatus SaveVTVData(const QString &FileName, int FilterIndex, TListTree &VTV);
// The tree with its header, page by page.
TStatus PrintVTV(TListTree &VTV, QPrinter &printer);
// The export contents, as written.
// Header line and rows, TAB-separated; formulaGuard puts an apostrophe before a cell that a
// spreadsheet would run as a formula (=, +, -, @, CR first).
QString VTVToText(TListTree &VTV, bool formulaGuard = false);
// A real workbook (tag 5): bold header, the list's column widths, cells that read as a number
// or a date written as one.
TStatus VTVToXlsx(const QString &FileName, TListTree &VTV);
// The value a list cell is written as: a number (no leading zero, at most 15 digits), a date or
// date-time ("yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss]"), otherwise the text.
QVariant XlsxCellValue(const QString &text);
QString VTVToHtml(TListTree &VTV);
QByteArray VTVToRtf(TListTree &VTV);

// ---- photos

// An image control: shows its picture stretched (or, proportional, scaled to fit and centred)
// and remembers the format it came in.
class TPhotoBox : public QLabel {
    Q_OBJECT

public:
    explicit TPhotoBox(QWidget *parent = nullptr);
    bool LoadFromFile(const QString &fileName); // false: no picture afterwards
    bool LoadFromData(const QByteArray &data);
    void SetPicture(const QImage &image, const QByteArray &format = QByteArray());
    void ClearPicture();
    void SetProportional(bool value);
    const QImage &Picture() const { return FImage; }
    const QByteArray &Format() const { return FFormat; } // "jpeg", "bmp", "png", ... or empty

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FImage;
    QByteArray FFormat;
    bool FProportional = false;
};

// JPEG bytes (quality 80) of the picture for a database field; a null QVariant without one.
QVariant GetPhoto(const TPhotoBox &vImage);
// A database byte array as a readable stream at position 0.
std::unique_ptr<QBuffer> VariantToStream(const QVariant &value);
// The file behind a picture that is not JPEG is re-encoded as JPEG in place; the full name
// is returned (the name unchanged when the picture is a JPEG already).
TResult<QString> Save2Jpg(const TPhotoBox &Image, const QString &FName);

// A picture file (animated GIF included) in a label.
bool ShowImage(QLabel *image, const QString &fileName);

// ---- image lists

struct TImageList {
    QSize Size {24, 24};
    QList<QPixmap> Images;
};

// Loads images into image lists, scaling down those larger than FMaxSize.
class TMyImage {
public:
    explicit TMyImage(int maxSize = 48)
        : FMaxSize(maxSize)
    {
    }
    int FMaxSize;
    // A missing file is looked for under the same name in icConfig/stype/stype0; errors are
    // ignored. Returns the index in the list, -1 when nothing was added.
    int AddPngList(const QString &fileName, TImageList &list) const;
};

// Clears the list and sizes it like the picture; returns the height (24 without a file).
int SetImageListSize(const QString &fileName, TImageList &list);

// ---- folders, trees, lists

// Folder chooser (through the dialog seam) preset to selFolder; true and the new folder
// on OK.
bool BrowseForFolder(const QString &browseTitle, QString &selFolder);
void SelectAllVTV(TListTree &VTV, bool Sel); // tick or untick every row
void ClearVTVSelected(TListTree &VTV);
// Optionally "全部" (-1), then the three card levels (0 to 2); the first item selected.
void ShowCardLevel(bool ShowAll, QComboBox *CBox);

// Spreads value labels over a height; caption labels follow their value labels.
class TPaceLabel {
public:
    QList<QLabel *> ValueLabel;
    QList<QLabel *> CaptionLabel;
    void DoValueList(int height);
    void DoCaptionList(int height);
};
