/*
 * Runs small modal questions whose answer the caller reads from a public member after the dialog
 * closes. FormShow resets that member at each showing, and only the confirming button sets it, so
 * cancelling leaves the reset value.
 */
#include "documents/stock/CheckDialogs.h"
#include "ui_TfrmAllCheckMsg.h"
#include "ui_TfrmCKCheckOptions.h"
#include "ui_TfrmCheckMethod.h"

#include "shell/menu/FormRegistry.h"

// Call it once, after setupUi has made the widgets; a second call would connect the buttons twice.
void TfrmCheckChoice::bind(QRadioButton *a, QRadioButton *b, QPushButton *ok, QPushButton *cancel)
{
    first = a;
    second = b;
    suiButton1 = ok;
    suiButton2 = cancel;
    connect(ok, &QPushButton::clicked, this, [this] {
        // Only the second button is asked, so the result is 0 even if neither is checked.
        intResult = second->isChecked() ? 1 : 0;
        Close();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmCheckChoice::FormShow()
{
    TfrmRootDialog::FormShow();
    // A dialog shown again must not keep its last answer, or a cancel would look like a choice.
    intResult = -1;
}

TfrmCKCheckOptions::TfrmCKCheckOptions(QWidget *owner)
    : TfrmCheckChoice(QStringLiteral("frmCKCheckOptions"), owner), m_ui(std::make_unique<Ui::TfrmCKCheckOptions>())
{
    m_ui->setupUi(this);
    rbAdd = m_ui->rbAdd;
    rbReplace = m_ui->rbReplace;
    bind(rbAdd, rbReplace, m_ui->suiButton1, m_ui->suiButton2);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
TfrmCKCheckOptions::~TfrmCKCheckOptions() = default;

TfrmCheckMethod::TfrmCheckMethod(QWidget *owner)
    : TfrmCheckChoice(QStringLiteral("frmCheckMethod"), owner), m_ui(std::make_unique<Ui::TfrmCheckMethod>())
{
    m_ui->setupUi(this);
    rbPart = m_ui->rbPart;
    rbWhole = m_ui->rbWhole;
    bind(rbPart, rbWhole, m_ui->suiButton1, m_ui->suiButton2);
}

TfrmCheckMethod::~TfrmCheckMethod() = default;

TfrmAllCheckMsg::TfrmAllCheckMsg(QWidget *owner)
    : TfrmRootDialog(QStringLiteral("frmAllCheckMsg"), owner), m_ui(std::make_unique<Ui::TfrmAllCheckMsg>())
{
    m_ui->setupUi(this);
    lblStoreName = m_ui->lblStoreName;
    Label3 = m_ui->Label3;
    Label4 = m_ui->Label4;
    suiMemo1 = m_ui->suiMemo1;
    suiMemo2 = m_ui->suiMemo2;
    suiButton1 = m_ui->suiButton1;
    suiButton2 = m_ui->suiButton2;
    connect(suiButton1, &QPushButton::clicked, this, [this] {
        blnOK = true;
        Close();
    });
    connect(suiButton2, &QPushButton::clicked, this, [this] { Close(); });
}

TfrmAllCheckMsg::~TfrmAllCheckMsg() = default;

void TfrmAllCheckMsg::FormShow()
{
    TfrmRootDialog::FormShow();
    blnOK = false;
}
