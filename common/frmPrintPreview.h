// The text file viewer: one rich-text or plain-text file shown read-only, printed or saved as a
// plain-text copy; in folder mode a list of the files of one extension beside the text.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

class QListWidget;
class QPrinter;
class QPushButton;
class QTextDocument;
class QTextEdit;

namespace corvane {

class frmPrintPreview : public QWidget {
  public:
    // Loads the window hidden, floating, 30 twips from the top of the screen and centred.
    explicit frmPrintPreview(QWidget* parent = nullptr);

    // The file shown when the window is first shown; also the last file loaded.
    const std::string& FileName() const { return fileName_; }
    void setFileName(const std::string& path) { fileName_ = path; }

    // A window to which keys are passed: its Form_KeyDown(int keyCode, int shift), a slot or
    // Q_INVOKABLE, is called by name with the virtual-key code and the shift mask. Keys that
    // the viewer uses itself (page and arrow keys, Home, End, 43, Enter, P, S, O) are not passed.
    QObject* OwnerWindow() const { return ownerWindow_; }
    void setOwnerWindow(QObject* owner) { ownerWindow_ = owner; }

    void SetFloater();
    void SetNonFloater();

    // Lists the titles of the files <folder>/*.<extension> beside the text and shows the first.
    void DisplayFolder(const std::string& folder, const std::string& extension);
    // Ends folder mode.
    void HideFolder();
    // Shows the file: as rich text when it is RTF that converts, else as plain text (Windows-1252).
    // A missing, empty or unreadable file leaves the box empty.
    void LoadFile(const std::string& path);

    // What printing prints: the selection, or the whole text.
    std::unique_ptr<QTextDocument> DocumentToPrint(bool selectionOnly) const;
    // Prints on a printer already set up; a failure is reported ("while printing.").
    bool PrintTo(QPrinter& printer, bool selectionOnly);
    // Saves the box's text as plain text (Windows-1252, CR LF); a failure is shown in a message
    // box naming the path.
    bool SaveCopy(const std::string& path);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();
    void Arrange();
    void cmdPrint_Click();
    void cmdSave_Click();
    void listFiles_Click();
    void PassKey(int keyCode, int shift);

    QListWidget* listFiles_ = nullptr;
    QTextEdit* rtfFile_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdDone_ = nullptr;
    std::string fileName_;
    QPointer<QObject> ownerWindow_;
    std::string folder_;
    std::string extension_;
    bool folderMode_ = false;
    bool shown_ = false;
};

}  // namespace corvane
