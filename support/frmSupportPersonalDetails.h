// The support contact-details window: the user's contact details for support requests, kept in
// the registry.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class frmSupportPersonalDetails : public QDialog {
    Q_OBJECT
  public:
    // Loads the fields from the registry.
    explicit frmSupportPersonalDetails(QWidget* owner = nullptr);

    // From the registry, not the fields: see ContactInfoIncomplete.
    bool InfoIncomplete() const;

    // The five fields as they stand, in the order name, company, address, e-mail, telephone,
    // each followed by CR LF.
    std::string GetDetailsString() const;

    QLineEdit* txtContactName = nullptr;
    QLineEdit* txtCompany = nullptr;
    QPlainTextEdit* txtAddress = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtTelephone = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void cmdOK_Click();
    std::string FieldText(int index) const;
};

}  // namespace corvane
