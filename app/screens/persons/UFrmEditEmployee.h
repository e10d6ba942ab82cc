#pragma once
// The dialog in which a card holder's master data and photo are entered or changed. The
// caller hands in the person (EmployeeID 0: a new one) and takes the stored person back after
// OK. In the first language the person can be filled from a resident identity card on the
// configured reader.

#include "UBFrmEdit.h"
#include "UEmpRecord.h"

#include <functional>

class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TPhotoBox;
struct RIDCardRead;

class TFrmEditEmployee : public TBFrmEdit {
    Q_OBJECT

public:
    explicit TFrmEditEmployee(QWidget *parent = nullptr);

    REmpData Employee; // handed in; after a successful OK the person as stored
    REmpData NewEmpData; // assembled on OK
    bool PhotoChang = false; // the photo changed in this showing

    QLabel *Label_Code;
    QLineEdit *Edit_Code;
    QLabel *Label_Name;
    QLineEdit *Edit_Name;
    QLabel *Label_Sex;
    QComboBox *CBox_Sex;
    QLabel *Label_Birthday;
    QDateTimeEdit *PT_Birthday;
    QLabel *Label_RegDate;
    QDateTimeEdit *PT_RegDate;
    QLabel *Label_Phone;
    QLineEdit *Edit_Phone;
    QLabel *Label_PersonCode;
    QLineEdit *Edit_PersonCode;
    QLabel *Label_Note1;
    QLineEdit *EditNote1;
    QLabel *Label_Note2;
    QLineEdit *EditNote2;
    QLabel *Label_Note3;
    QLineEdit *EditNote3;
    QLabel *Label_Note4;
    QLineEdit *EditNote4;
    QLabel *Label_Address;
    QLineEdit *Edit_Address;

    QTabWidget *PageControl;
    QWidget *TabPhoto;
    TPhotoBox *ImageEmp;
    QPushButton *ButtonFile;
    QPushButton *Buttonpast;
    QMenu *PopupMenu;
    QAction *N_Select;
    QAction *N_Copy;
    QAction *N_past;
    QAction *N_Delete;

    QPushButton *Button2China;
    QPushButton *Button_Lost; // "挂失补卡": a person already stored
    // The "挂失补卡" dialog for the person; true when it changed something (tests replace it).
    std::function<bool(REmpData &person)> LostDialog;
    QPushButton *ButtonReaderSet;
    QLabel *Label_ReaderState; // why the reader cannot be used, when it cannot

    // The showing step (also run by showEvent): reader buttons, then the controls.
    void FormShow();

    void loadStype() override;

public slots:
    void N_SelectClick();
    void N_CopyClick();
    void N_pastClick();
    void N_DeleteClick();
    void ButtonReaderSetClick();
    void Button2ChinaClick();
    void LostClick(); // "挂失补卡"

protected slots:
    void OKClick() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillControls();
    void FillFromCard(int kind, const RIDCardRead &card);
    void SetPhoto(const QImage &photo, const QByteArray &format);

    bool FReading = false;
};
