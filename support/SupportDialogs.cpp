// Window helpers of the support-file builders.
#include "support/SupportDialogs.h"

#include <QFileDialog>
#include <QWidget>

#include "platform/cp1252.h"

namespace corvane {

void CentreOver(QWidget* window, const QWidget* over) {
    if (window == nullptr || over == nullptr) {
        return;
    }
    const QRect outer = over->frameGeometry();
    const QRect own = window->frameGeometry();
    window->move(outer.left() + (outer.width() - own.width()) / 2,
                 outer.top() + (outer.height() - own.height()) / 2);
}

std::string ChooseFolder(QWidget* owner, const std::string& title, bool newStyle) {
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!newStyle) {
        options |= QFileDialog::ReadOnly;  // the classic style offers no new folder
    }
    const QString folder =
        QFileDialog::getExistingDirectory(owner, FromCp1252(title), QString(), options);
    std::string chosen = ToCp1252(folder);
    while (chosen.size() > 1 && chosen.back() == '/') {
        chosen.pop_back();
    }
    return chosen;
}

}  // namespace corvane
