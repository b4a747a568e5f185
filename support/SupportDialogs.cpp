// Window helpers of the support-file builders.
#include "support/SupportDialogs.h"

#include <QWidget>

#include "common/BrowseForFolder.h"

namespace corvane {

// Centres windows by their frames, so title bars and borders count, and passes folder requests on
// to the program's folder dialog.
void CentreOver(QWidget* window, const QWidget* over) {
    if (window == nullptr || over == nullptr) {
        return;
    }
    const QRect outer = over->frameGeometry();
    const QRect own = window->frameGeometry();
    // A larger window gets a negative offset and overhangs both sides: widths 400 and 600 give
    // left - 100.
    window->move(outer.left() + (outer.width() - own.width()) / 2,
                 outer.top() + (outer.height() - own.height()) / 2);
}

std::string ChooseFolder(QWidget* owner, const std::string& title, bool newStyle) {
    return BrowseForFolder(owner, title, "", newStyle);
}

}  // namespace corvane
