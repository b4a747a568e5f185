// The help window: the program's help pages in a text browser, with a search box.
#pragma once

#include <QWidget>
#include <string>

class QLineEdit;
class QTextBrowser;

namespace corvane {

class frmHelp : public QWidget {
  public:
    explicit frmHelp(QWidget* parent = nullptr);

    // Shows `file` (an HTML or plain page) in the program's help window, made when missing, and
    // brings it to the front; `search` puts the caret in the search box.
    static frmHelp* Show(QWidget* owner, const std::string& file, bool search);
    // The program's help window, or nullptr while none is open.
    static frmHelp* Current();
    static void CloseAll();

    void LoadPage(const std::string& file);
    // Finds the search box's text from the caret on, wrapping once to the start.
    bool FindNext();

  private:
    QTextBrowser* brwHelp_ = nullptr;
    QLineEdit* txtSearch_ = nullptr;
    std::string file_;
};

}  // namespace corvane
