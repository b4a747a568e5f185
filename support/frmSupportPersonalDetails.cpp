// The support contact-details window.
#include "support/frmSupportPersonalDetails.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "common/RegistryHelpers.h"
#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "support/SupportContactDetails.h"

namespace corvane {

namespace {

// The multi-line box holds LF line ends; the stored text holds CR LF, as typed on the system.
std::string ToStoredLines(const QString& text) {
    std::string out;
    // The text is converted to bytes first, then each LF gets a CR in front: "a", LF, "b" becomes
    // "a", CR, LF, "b". The input must not hold CR LF already, or the CR would be doubled;
    // toPlainText gives plain LF.
    for (char c : ToCp1252(text)) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// The reverse of ToStoredLines, for showing a stored address. Just the pair CR LF is replaced; a
// single CR or LF in the stored text is left as it is.
QString FromStoredLines(const std::string& text) {
    QString shown = FromCp1252(text);
    shown.replace("\r\n", "\n");
    return shown;
}

QLabel* FieldLabel(QWidget* parent, const char* text, int top) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(8, top, 170, 20);
    return label;
}

// The object name is set to the member's name, so the field can be found by it. The parent owns
// the box.
QLineEdit* LineField(QWidget* parent, const char* name, int top) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(180, top, 260, 22);
    return box;
}

}  // namespace

// Builds the fields and then fills them from the registry, so even a dialog that is not shown
// holds the stored details. WriteContactFile in the support-file window relies on this when it
// constructs one just to read it.
frmSupportPersonalDetails::frmSupportPersonalDetails(QWidget* owner) : QDialog(owner) {
    setObjectName("frmSupportPersonalDetails");
    setWindowTitle("Vantrel Support (Personal Details)");
    auto* intro = new QLabel(
        "The following information will be used to process your support requests. This "
        "information is held completely confidentially, and will not be disclosed to any third "
        "parties.",
        this);
    intro->setWordWrap(true);
    intro->setGeometry(8, 8, 432, 48);
    FieldLabel(this, "Contact Name:", 64);
    txtContactName = LineField(this, "txtContactName", 64);
    FieldLabel(this, "and/or Company:", 92);
    txtCompany = LineField(this, "txtCompany", 92);
    FieldLabel(this, "Address:", 120);
    txtAddress = new QPlainTextEdit(this);
    txtAddress->setObjectName("txtAddress");
    txtAddress->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAddress->setGeometry(180, 120, 260, 80);
    FieldLabel(this, "and/or Email Address:", 208);
    txtEmail = LineField(this, "txtEmail", 208);
    FieldLabel(this, "Telephone number (optional):", 236);
    txtTelephone = LineField(this, "txtTelephone", 236);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(272, 272, 80, 26);
    // Enter in a single-line field presses OK. The event filter switches this off while the
    // address box has the focus.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(360, 272, 80, 26);
    setFixedSize(448, 308);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // Cancel just closes the dialog. Values already saved by an earlier OK that failed its check
    // remain in the registry.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filter is meant for these five fields alone: eventFilter takes any watched object other
    // than the address box to be a QLineEdit. A field of another type added here needs its own
    // case there.
    for (QWidget* field : {static_cast<QWidget*>(txtContactName), static_cast<QWidget*>(txtCompany),
                           static_cast<QWidget*>(txtAddress), static_cast<QWidget*>(txtEmail),
                           static_cast<QWidget*>(txtTelephone)}) {
        field->installEventFilter(this);
    }

    const auto stored = [](const char* name) {
        return GetRegString(platform::HKEY_LOCAL_MACHINE, kSupportRegKey, name, "");
    };
    // Loading uses literal value names, while cmdOK_Click saves under kContactValueNames. The two
    // must agree for a saved field to come back, so change them together.
    txtContactName->setText(FromCp1252(stored("Fullname")));
    txtCompany->setText(FromCp1252(stored("Company")));
    txtAddress->setPlainText(FromStoredLines(stored("Address")));
    txtEmail->setText(FromCp1252(stored("Email")));
    txtTelephone->setText(FromCp1252(stored("Telephone")));
}

bool frmSupportPersonalDetails::InfoIncomplete() const {
    return ContactInfoIncomplete();
}

// The index follows the order of kContactValueNames, since cmdOK_Click stores the text of field i
// under name i. The default case serves index 4, the telephone number; a sixth name would need a
// case of its own.
std::string frmSupportPersonalDetails::FieldText(int index) const {
    switch (index) {
        case 0:
            return ToCp1252(txtContactName->text());
        case 1:
            return ToCp1252(txtCompany->text());
        case 2:
            return ToStoredLines(txtAddress->toPlainText());
        case 3:
            return ToCp1252(txtEmail->text());
        default:
            return ToCp1252(txtTelephone->text());
    }
}

std::string frmSupportPersonalDetails::GetDetailsString() const {
    std::string details;
    for (int i = 0; i < static_cast<int>(kContactValueNames.size()); ++i) {
        // An empty field still adds its line end, so the fields keep their order in the text. An
        // address of three lines takes three lines here, which shifts the telephone number and
        // e-mail address down.
        details += FieldText(i) + "\r\n";
    }
    return details;
}

void frmSupportPersonalDetails::cmdOK_Click() {
    for (int i = 0; i < static_cast<int>(kContactValueNames.size()); ++i) {
        const std::string text = FieldText(i);
        // An emptied field has its value deleted, so the old text does not come back the next time
        // the dialog is opened.
        if (text.empty()) {
            DeleteRegValue(platform::HKEY_LOCAL_MACHINE, kSupportRegKey, kContactValueNames[i]);
        } else {
            SaveRegString(platform::HKEY_LOCAL_MACHINE, kSupportRegKey, kContactValueNames[i], text,
                          "");
        }
    }
    // The check reads the registry, so it must follow the saving above. If it fails, the dialog
    // stays open with what was typed already stored.
    if (InfoIncomplete()) {
        MsgBox(
            "You must enter your name or your company name\r\nand either an email or snail "
            "mail address.",
            mb::Information);
        return;
    }
    accept();
}

bool frmSupportPersonalDetails::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtAddress) {
        if (event->type() == QEvent::FocusIn) {
            // Enter in the address box is for starting a new line, so OK stops being the default
            // button while the box has the focus and becomes it again on leaving.
            cmdOK->setDefault(false);
        } else if (event->type() == QEvent::FocusOut) {
            cmdOK->setDefault(true);
        }
    } else if (event->type() == QEvent::FocusIn) {
        auto* box = static_cast<QLineEdit*>(watched);
        // The selection is delayed until the current event is done, because a mouse click that
        // gives the focus goes on to place the cursor and would clear it. Naming the box as
        // context drops the call if the box is destroyed first.
        QTimer::singleShot(0, box, [box] { SelectAllText(box); });
    }
    // The event is passed on after these side effects, so the fields still handle their focus
    // changes as usual.
    return QDialog::eventFilter(watched, event);
}

}  // namespace corvane
